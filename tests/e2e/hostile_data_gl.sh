#!/usr/bin/env bash
# The slideshow under OpenGL with data files that once stalled or crashed it.
source "$(dirname "$0")/saver_common.bash"
renderer=1
source "$(dirname "$0")/hostile_data_cases.bash"
