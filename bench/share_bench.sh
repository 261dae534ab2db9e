#!/usr/bin/env bash
# Times the batch run onto a network share side by side with `cp -r` of the same tree onto the same share: an sshfs
# mount of a folder of this machine through an sshd that the script starts on 127.0.0.1 with a key it makes (and
# stops). Filing onto a share is bound by the round trips of its calls, not by the processor. Needs root (the sshd,
# the mount) and the Debian packages sshfs and openssh-server.
#
#   bench/share_bench.sh [WORK_FOLDER]
#
# Environment: BUILD_DIR (default build-bench in the checkout), PICTURES (200), KILOBYTES (300), RUNS (5 paired runs;
# the median counts), JOBS (the tool's --jobs; default none: the tool's own choice), LATENCY_MS (0; more delays every
# packet on the loopback device by that much with tc netem, as a share across a network would, where the kernel has
# netem), BATCH_LIMIT (0.9): the batch's wall time as a multiple of cp -r's. Exits with 1 when the target is missed.
#
# Beside the wall times, which follow the machine's load, it counts the requests that reach the share for one run of
# each (a second sshfs mount of the same folder that logs every request it sends, sshfs_debug): a figure that no load
# changes. REQUESTS=0 leaves it out.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build-bench}
work=${1:-${TMPDIR:-/tmp}/quorrin-share-bench}
pictures=${PICTURES:-200}
kilobytes=${KILOBYTES:-300}
runs=${RUNS:-5}
jobs=${JOBS:-}
latency=${LATENCY_MS:-0}
batch_limit=${BATCH_LIMIT-0.9}
count_requests=${REQUESTS:-1}

echo "load before: $(uptime)"
if [[ $(id -u) != 0 ]]; then echo "needs root: it starts an sshd and mounts a share" >&2; exit 2; fi
for program in /usr/sbin/sshd /usr/bin/sshfs /usr/bin/ssh-keygen; do
  [[ -x $program ]] || { echo "$program is needed (Debian packages openssh-server, sshfs)" >&2; exit 2; }
done

if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j2 --target make_photo_tree_bench quorrin-photo-batch >/dev/null
batch=$(find "$build" -name quorrin-photo-batch -type f -perm -u+x | head -n 1)
batch_options=()
if [[ -n $jobs ]]; then batch_options=(--jobs "$jobs"); fi

rm -rf "$work"
mkdir -p "$work/keys" "$work/share" "$work/mnt"
src=$work/src
"$build/bench/make_photo_tree_bench" "$src" "$pictures" 10 0 "$kilobytes" >/dev/null
file_count=$(find "$src" -type f | wc -l)
megabytes=$(du -sm "$src" | cut -f1)

# The share: an sshd on a free port of 127.0.0.1, and sshfs onto a folder it serves.
ssh-keygen -q -t ed25519 -N '' -f "$work/keys/host"
ssh-keygen -q -t ed25519 -N '' -f "$work/keys/client"
cp "$work/keys/client.pub" "$work/keys/authorized_keys"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$work/keys/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $port
HostKey $work/keys/host
AuthorizedKeysFile $work/keys/authorized_keys
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
StrictModes no
UsePAM no
PidFile none
Subsystem sftp internal-sftp
EOF
mkdir -p /run/sshd
/usr/sbin/sshd -D -e -f "$work/keys/sshd_config" 2>"$work/sshd.log" &
sshd_pid=$!
netem=0
logging_pid=
cleanup() {
  if ((netem)); then tc qdisc del dev lo root 2>/dev/null || true; fi
  fusermount -u "$work/mnt" 2>/dev/null || umount -l "$work/mnt" 2>/dev/null || true
  if [[ -n $logging_pid ]]; then
    fusermount -u "$work/logged" 2>/dev/null || umount -l "$work/logged" 2>/dev/null || true
    kill "$logging_pid" 2>/dev/null || true
  fi
  kill "$sshd_pid" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 50); do
  if (echo >"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break; fi
  sleep 0.1
done
ssh_options="IdentityFile=$work/keys/client,StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,BatchMode=yes"
sshfs -p "$port" -o "$ssh_options,LogLevel=ERROR" "root@127.0.0.1:$work/share" "$work/mnt"
if ((latency > 0)); then
  if tc qdisc add dev lo root netem delay "${latency}ms" 2>/dev/null; then netem=1; else echo "no netem: no latency"; fi
fi

out=$work/mnt/out
# Runs a command once into an empty folder on the share and prints its wall time in seconds.
timed() {
  rm -rf "$out" "$work/share/out"
  sync
  local TIMEFORMAT='%R' measured
  measured=$({ time "$@" >/dev/null 2>>"$work/stderr.log"; } 2>&1)
  echo "$measured"
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: >"$work/stderr.log"
cp -r "$src" "$work/warm" && rm -rf "$work/warm"  # the page cache holds the tree for both alike
cp_runs=()
batch_runs=()
ratios=()
for ((run = 1; run <= runs; run++)); do
  # Pair by pair, in an order drawn afresh: a share whose speed drifts slows neither more than the other.
  if ((RANDOM % 2)); then
    c=$(timed cp -r "$src" "$out")
    b=$(timed "$batch" "${batch_options[@]}" "$src" "$out")
  else
    b=$(timed "$batch" "${batch_options[@]}" "$src" "$out")
    batch_files=$(find "$work/share/out" -type f | wc -l)
    c=$(timed cp -r "$src" "$out")
  fi
  cp_runs+=("$c")
  batch_runs+=("$b")
  ratios+=("$(awk -v b="$b" -v c="$c" 'BEGIN { printf "%.3f", b / c }')")
done
timed "$batch" "${batch_options[@]}" "$src" "$out" >/dev/null
batch_files=$(find "$work/share/out" -type f | wc -l)
rm -rf "$work/share/out"

# Requests that reach the share, per file, by kind, for one run of the command onto the logging mount.
requests() {
  local log=$work/requests.log logged=$work/logged start
  rm -rf "$logged/out" "$work/share/out"
  sleep 0.5
  start=$(wc -l <"$log")
  "$@" >/dev/null 2>>"$work/stderr.log" || true
  sleep 0.5  # the log is written as the answers come
  tail -n +"$((start + 1))" "$log" | grep -oE '^\[[0-9]+\] [A-Za-z_@.]+' | awk '{ print $2 }' | sort | uniq -c |
    awk -v files="$file_count" '
      { all += $1; kinds = kinds sprintf(" %s %.2f", $2, $1 / files) }
      END { printf "%.2f a file (%s )\n", all / files, kinds }'
}
request_lines=()
if ((count_requests)); then
  mkdir -p "$work/logged"
  sshfs -f -p "$port" -o "$ssh_options,LogLevel=ERROR,sshfs_debug" "root@127.0.0.1:$work/share" "$work/logged" \
    2>"$work/requests.log" &
  logging_pid=$!
  for _ in $(seq 50); do mountpoint -q "$work/logged" && break; sleep 0.1; done
  request_lines+=("requests on the share, cp -r: $(requests cp -r "$src" "$work/logged/out")")
  request_lines+=("requests on the share, batch: $(requests "$batch" "${batch_options[@]}" "$src" "$work/logged/out")")
  request_lines+=("requests on the share, batch --dry-run: $(requests "$batch" "${batch_options[@]}" --dry-run "$src" "$work/logged/out")")
  rm -rf "$work/logged/out"
fi

ratio=$(median "${ratios[@]}")
echo "tree: $file_count files, $megabytes MB; share: sshfs to 127.0.0.1 (added latency ${latency} ms)"
echo "batch program: $batch ${batch_options[*]:-(its own choice of jobs)}; processors: $(nproc)"
echo "cp -r  median $(median "${cp_runs[@]}") s wall (runs: ${cp_runs[*]})"
echo "batch  median $(median "${batch_runs[@]}") s wall (runs: ${batch_runs[*]})"
echo "batch / cp -r: median of paired ratios ${ratio}x (ratios: ${ratios[*]}; target at most ${batch_limit:-none}x)"
for line in "${request_lines[@]}"; do echo "$line"; done
status=0
if [[ -n $batch_limit ]] && awk -v r="$ratio" -v l="$batch_limit" 'BEGIN { exit !(r > l) }'; then
  echo "MISSED: the batch is more than ${batch_limit}x the time of cp -r"
  status=1
fi
if [[ $batch_files != "$file_count" ]]; then
  echo "MISSED: the batch filed $batch_files of $file_count files (see $work/stderr.log)"
  status=1
fi
echo "load after: $(uptime)"
exit $status
