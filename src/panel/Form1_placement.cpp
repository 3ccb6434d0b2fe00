// SPDX-License-Identifier: MIT
// The placement side of the window: the position file, the preset places and the query.
#include "Form1.h"

void Form1::laden() {}
void Form1::speichern() {}
void Form1::Label1_DblClick() {}
void Form1::Label9_DblClick() {}
void Form1::Command45_Click() {}
void Form1::applyCommandLine() {}
