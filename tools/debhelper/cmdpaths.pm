#!/usr/bin/perl
# SPDX-License-Identifier: Apache-2.0
# The dh addon cmdpaths (dh $@ --with cmdpaths, or Build-Depends:
# dh-sequence-cmdpaths): dh_cmdpaths before dh_gencontrol.
use strict;
use warnings;
use Debian::Debhelper::Dh_Lib;

insert_before('dh_gencontrol', 'dh_cmdpaths');

1;
