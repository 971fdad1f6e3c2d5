#!/usr/bin/env bash
# The slideshow under Direct3D with data files that once stalled or crashed it.
source "$(dirname "$0")/saver_common.bash"
renderer=0
source "$(dirname "$0")/hostile_data_cases.bash"
