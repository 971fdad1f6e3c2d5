#!/usr/bin/env bash
# The slideshow under Direct3D with missing and broken data.
source "$(dirname "$0")/saver_common.bash"
renderer=0
source "$(dirname "$0")/bad_data_cases.bash"
