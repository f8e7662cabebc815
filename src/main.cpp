// SPDX-License-Identifier: GPL-3.0-or-later
#include "uci.h"

// Hands the command line to uci_main and returns its result.
int main(int argc, char** argv)
{
    return uci_main(argc, argv);
}
