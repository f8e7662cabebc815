# SPDX-License-Identifier: GPL-3.0-or-later
"""The targets' facts for the Python scripts, asked of scripts/targets.sh, the
one place that knows them."""
import os
import subprocess

TARGETS_SH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "targets.sh")
ROOT = os.path.dirname(os.path.dirname(TARGETS_SH))


def target_fact(function, *args):
    """What a function of scripts/targets.sh prints for args (its last newline
    removed), run from the repository root; None when it fails, its own
    diagnostic then on stderr."""
    p = subprocess.run(["bash", "-c", '. "$0" && "$@"', TARGETS_SH, function, *args],
                       cwd=ROOT, stdout=subprocess.PIPE, text=True)
    if p.returncode != 0:
        return None
    return p.stdout.rstrip("\n")


def all_targets():
    """The names of every target, in the order scripts/targets.sh gives them."""
    return subprocess.run(["bash", "-c", '. "$0" && echo $PELLARK_TARGETS', TARGETS_SH],
                          cwd=ROOT, stdout=subprocess.PIPE, text=True, check=True).stdout.split()
