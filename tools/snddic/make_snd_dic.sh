#!/bin/sh
# Regenerates tyrocr/dic/snd_jp.dic.xz, the statistical second dictionary of
# the Japanese printed-character core, from the training faces of
# tools/dicgen (fixed seeds), and reads the held-out family through the
# engine's statistical classifier with it. Needs the packages of
# tools/install-deps.sh, tyrocr/dic/char_jp.dic.xz and a build with the
# tools module (snd_features, snd_quality).
# Usage: tools/snddic/make_snd_dic.sh BUILD_DIR WORK_DIR
set -eu
build=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
mkdir -p "$work"
"$build/bin/snd_features" "$work/train.feat"
/usr/bin/python3 "$here/build_snd_dic.py" "$work/train.feat" "$work/snd_jp.dic"
xz -9 -c "$work/snd_jp.dic" > "$root/tyrocr/dic/snd_jp.dic.xz"
# Evaluation material only here, after every choice was made.
xz -dc "$root/tyrocr/dic/char_jp.dic.xz" > "$work/char_jp.dic"
"$build/bin/snd_quality" "$work/char_jp.dic" "$work/snd_jp.dic"
