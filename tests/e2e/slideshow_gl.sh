#!/usr/bin/env bash
# The slideshow under OpenGL (preferences.raw 1): the first frame, the exit
# rules, 't', and a second start beside it.
source "$(dirname "$0")/saver_common.bash"
renderer=1
source "$(dirname "$0")/slideshow_cases.bash"
