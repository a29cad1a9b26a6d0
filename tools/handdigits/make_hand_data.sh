#!/bin/sh
# Regenerates the hand-written recognition data, tyrocr/dic/hand_jp.dic.xz
# (statistical dictionary of the ten digits) and tyrocr/dic/ferun_jp.dic.xz
# (digit network weights), from fixed seeds, and measures both recognizers
# on the evaluation pack. Needs the packages of tools/install-deps.sh, a
# build with the tools module (hand_features, eval_hand) and the git history
# of this repository: the network continues from the weights of commit
# 55c3c9e (eight epochs over the earlier material) for three epochs over the
# current training pack, then one more at a lower rate (the count chosen on
# the tuning pack). About 10 minutes of processor time for the samples and
# 20 for the network.
# Usage: tools/handdigits/make_hand_data.sh BUILD_DIR WORK_DIR
set -eu
build=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
mkdir -p "$work"
/usr/bin/python3 "$here/make_samples.py" "$work"
for part in train_dic valid; do
  "$build/bin/hand_features" "$work/$part.pack" "$work/$part.feat"
done
/usr/bin/python3 "$here/build_hand_dic.py" "$work/train_dic.feat" "$work/valid.feat" "$work/hand_jp.dic"
git -C "$root" show 55c3c9e:tyrocr/dic/ferun_jp.dic.xz | xz -dc > "$work/ferun_start.dic"
OPENBLAS_NUM_THREADS=2 /usr/bin/python3 "$root/tools/digitnet/train_digit_net.py" "$work/ferun_mid.dic" \
  "$work/train.pack" "$work/valid.pack" --init "$work/ferun_start.dic" --epochs 3 --lr 0.005
OPENBLAS_NUM_THREADS=2 /usr/bin/python3 "$root/tools/digitnet/train_digit_net.py" "$work/ferun_jp.dic" \
  "$work/train.pack" "$work/valid.pack" --init "$work/ferun_mid.dic" --epochs 1 --lr 0.002
for name in hand_jp.dic ferun_jp.dic; do
  xz -9 -c "$work/$name" > "$root/tyrocr/dic/$name.xz"
done
# Evaluation material only here, after every choice was made.
"$build/bin/eval_hand" "$work/hand_jp.dic" "$work/ferun_jp.dic" "$work/eval.pack"
