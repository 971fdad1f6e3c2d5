#!/usr/bin/env bash
# The slideshow under OpenGL with missing and broken data.
source "$(dirname "$0")/saver_common.bash"
renderer=1
source "$(dirname "$0")/bad_data_cases.bash"
