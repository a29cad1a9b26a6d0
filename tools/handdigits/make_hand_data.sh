#!/bin/sh
# Regenerates the hand-written recognition data, tyrocr/dic/hand_jp.dic.xz
# (statistical dictionary of the ten digits) and tyrocr/dic/ferun_jp.dic.xz
# (digit network weights), from fixed seeds, and measures both recognizers
# on the evaluation pack. Needs the packages of tools/install-deps.sh and a
# build with the tools module (hand_features, eval_hand).
# Usage: tools/handdigits/make_hand_data.sh BUILD_DIR WORK_DIR
set -eu
build=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
mkdir -p "$work"
/usr/bin/python3 "$here/make_samples.py" "$work"
for part in train valid; do
  "$build/bin/hand_features" "$work/$part.pack" "$work/$part.feat"
done
/usr/bin/python3 "$here/build_hand_dic.py" "$work/train.feat" "$work/valid.feat" "$work/hand_jp.dic"
/usr/bin/python3 "$root/tools/digitnet/train_digit_net.py" "$work/ferun_jp.dic" "$work/train.pack" "$work/valid.pack"
for name in hand_jp.dic ferun_jp.dic; do
  xz -9 -c "$work/$name" > "$root/tyrocr/dic/$name.xz"
done
# Evaluation material only here, after every choice was made.
"$build/bin/eval_hand" "$work/hand_jp.dic" "$work/ferun_jp.dic" "$work/eval.pack"
