#!/bin/sh
# Stands in for /usr/bin/gsettings under with_unanswering_gsettings.sh: never answers.
echo $$ >>"$LUMARIS_GSETTINGS_LOG"
exec sleep 60
