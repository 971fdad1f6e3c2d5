#!/usr/bin/env bash
# The slideshow under Direct3D (preferences.raw 0): the first frame, the exit
# rules, 't', and a second start that ends at once.
source "$(dirname "$0")/saver_common.bash"
renderer=0
source "$(dirname "$0")/slideshow_cases.bash"
