#!/usr/bin/env bash
# The slideshow under Direct3D with fonts that once crashed it, stalled it or
# held a gigabyte.
source "$(dirname "$0")/saver_common.bash"
renderer=0
source "$(dirname "$0")/hostile_font_cases.bash"
