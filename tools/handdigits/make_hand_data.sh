#!/bin/sh
# Regenerates the hand-written recognition data, tyrocr/dic/hand_jp.dic.xz
# (statistical dictionary of the ten digits) and tyrocr/dic/ferun_jp.dic.xz
# (digit network weights), from fixed seeds, and measures both recognizers
# on the evaluation pack. Needs the packages of tools/install-deps.sh,
# Debian's python3-torch (for the redrawings and the network; not a build
# dependency) and a build with the tools module (hand_features, eval_hand).
# The dictionary learns from its training pack plus three redrawings of
# every sample, its class means then refined discriminatively on the same
# features (8 epochs on two threads, the epoch that reads the tuning pack
# best kept); the network trains from scratch for 30 epochs, each sample
# redrawn anew in every epoch with turns, slants and bends 1.3 times the
# redrawing's default and label smoothing 0.1, on two threads (the same
# thread count gives the same file; of the second half's epochs and the
# means of the last 2..8 epochs' weights, the one that reads the tuning pack
# best is kept: epoch 22 for the shipped file; the hands of check.pack, used
# nowhere else, are reported beside it to compare recipes). About 10 minutes of
# processor time for the samples, 8 for the dictionary and 31 minutes on two
# cores for the network (55 on a busy machine).
# Usage: tools/handdigits/make_hand_data.sh BUILD_DIR WORK_DIR
set -eu
build=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
mkdir -p "$work"
/usr/bin/python3 "$here/make_samples.py" "$work"
/usr/bin/python3 "$here/redraw_pack.py" "$work/train_dic.pack" "$work/train_dic_redrawn.pack" --copies 3
for part in train_dic_redrawn valid; do
  "$build/bin/hand_features" "$work/$part.pack" "$work/$part.feat"
done
OPENBLAS_NUM_THREADS=1 /usr/bin/python3 "$here/build_hand_dic.py" "$work/train_dic_redrawn.feat" "$work/valid.feat" \
  "$work/hand_jp.dic"
/usr/bin/python3 "$root/tools/digitnet/train_digit_net.py" "$work/ferun_jp.dic" "$work/train.pack" "$work/valid.pack" \
  --epochs 30 --threads 2 --strength 1.3 --smooth 0.1 --average 8 --check "$work/check.pack"
for name in hand_jp.dic ferun_jp.dic; do
  xz -9 -c "$work/$name" > "$root/tyrocr/dic/$name.xz"
done
# Evaluation material only here, after every choice was made.
"$build/bin/eval_hand" "$work/hand_jp.dic" "$work/ferun_jp.dic" "$work/eval.pack"
