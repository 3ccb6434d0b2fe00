// SPDX-License-Identifier: MIT
// The profiles the README shows are whole profiles that check as they stand: a user who pastes
// one gets a panel, not a list of errors.
#include "ProfileReader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Block {
    int line; ///< the README's line the block's first line is on
    std::string text;
};

/// The ```toml blocks of a Markdown text.
std::vector<Block> tomlBlocks(const std::string& markdown) {
    std::vector<Block> blocks;
    std::istringstream in(markdown);
    std::string line;
    int number = 0;
    Block* open = nullptr;
    while (std::getline(in, line)) {
        ++number;
        if (!open && line == "```toml") {
            open = &blocks.emplace_back(Block{number + 1, {}});
        } else if (open && line.starts_with("```")) {
            open = nullptr;
        } else if (open) {
            open->text += line + '\n';
        }
    }
    EXPECT_EQ(open, nullptr) << "a toml block is not closed";
    return blocks;
}

TEST(ReadmeProfiles, EveryTomlBlockIsAWholeProfileThatChecks) {
    std::ifstream file(PULT_README, std::ios::binary);
    ASSERT_TRUE(file) << PULT_README;
    std::ostringstream readme;
    readme << file.rdbuf();
    const std::vector<Block> blocks = tomlBlocks(readme.str());
    ASSERT_FALSE(blocks.empty()) << "the README shows no profile";
    for (const Block& b : blocks) {
        const ProfileReadResult r = readProfile(b.text);
        for (const ProfileError& e : r.errors)
            ADD_FAILURE() << "README.md block at line " << b.line << ": "
                          << formatProfileError("block", e);
        EXPECT_TRUE(r.profile);
    }
}

} // namespace
