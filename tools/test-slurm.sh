#!/usr/bin/env bash
# The Slurm examples of docs/parts.md, run as they stand on a private
# one-node Slurm cluster: munged, slurmctld and slurmd started by this
# script with everything under one temporary folder (nothing in /etc is
# read or changed), then stopped by their process ids whatever happens.
#
# - the job array and the join that waits for it, as the page submits
#   them: the joined file matches the job;
# - a task whose index is no part: refused, exit 2;
# - the srun form, one step of four tasks: the same;
# - a task given a wrong option fails, shows as FAILED, and the join never
#   runs, so no file is joined from three parts;
# - with that part still missing and another damaged, a join run alone
#   names both; each made again alone by its array task comes out the
#   same, and the file joined then matches.
#
# tools/test-slurm.sh [MORVANE_CLI]   (default: build/cli/morvane-cli)
# Runs as root, as CI does: slurmd starts jobs as their users.
set -euo pipefail
cd "$(dirname "$0")/.."
cli=$(realpath "${1:-build/cli/morvane-cli}")
[[ -x $cli ]] || { echo "test-slurm: no morvane-cli at $cli (build first)" >&2; exit 1; }
[[ $(id -u) -eq 0 ]] || { echo "test-slurm: run as root (slurmd starts jobs as their users)" >&2; exit 1; }
tools/setup.sh munge slurmctld slurmd slurm-client

started=$(date +%s)
# munged wants every folder above its socket searchable by everyone.
work=$(mktemp -d /tmp/morvane-slurm.XXXXXX)
chmod 755 "$work"
pids=()
failed=1

# Stops the daemons by the ids they were started with (jobs first, so that
# no step outlives its slurmd), prints their logs when anything failed,
# and removes the folder.
finish() {
    set +e
    if ((${#pids[@]})); then
        [[ -n ${SLURM_CONF-} ]] && timeout 10 scancel --full --user=root >/dev/null 2>&1
        local i
        for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
            kill "${pids[i]}" 2>/dev/null
            timeout 10 tail --pid="${pids[i]}" -f /dev/null
            kill -KILL "${pids[i]}" 2>/dev/null
            wait "${pids[i]}" 2>/dev/null
        done
    fi
    if ((failed)); then
        local log
        for log in "$work"/log/* "$work"/run*/*.out; do
            [[ -f $log ]] || continue
            echo "==== $log" >&2
            tail -n 60 "$log" >&2
        done
    fi
    rm -rf "$work"
}
trap finish EXIT

fail() {
    echo "test-slurm: FAILED: $*" >&2
    exit 1
}

# A TCP port that nothing listens on or is connected from.
free_port() {
    local port
    while :; do
        port=$((20000 + RANDOM % 30000))
        if ! ss -Htan "( sport = :$port )" | grep -q .; then
            echo "$port"
            return
        fi
    done
}

# --- the cluster ---------------------------------------------------------
mkdir -m 700 "$work/munge-key" # the key's folder: private
mkdir -m 755 "$work/munge" "$work/log" "$work/state" "$work/spool" "$work/bin"
mungekey --create --keyfile="$work/munge-key/munge.key"
socket=$work/munge/munge.socket
munged --foreground --force --socket="$socket" --key-file="$work/munge-key/munge.key" \
    --pid-file="$work/munge/munged.pid" --seed-file="$work/munge-key/munged.seed" \
    --log-file=/dev/null >"$work/log/munged.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [[ -S $socket ]] && break; sleep 0.1; done
munge --socket="$socket" --no-input | unmunge --socket="$socket" >/dev/null ||
    fail "munged does not answer"

node=$(hostname -s)
ctld_port=$(free_port)
slurmd_port=$(free_port)
while [[ $slurmd_port == "$ctld_port" ]]; do slurmd_port=$(free_port); done
export SLURM_CONF=$work/slurm.conf
# Four CPUs whatever the machine has, so that the srun form's four tasks
# fit on the one node.
cat >"$SLURM_CONF" <<EOF
ClusterName=morvane
SlurmctldHost=$node(127.0.0.1)
SlurmUser=root
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
AuthType=auth/munge
AuthInfo=socket=$socket
CredType=cred/munge
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SchedulerParameters=batch_sched_delay=0
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SlurmdParameters=config_overrides
ReturnToService=2
MpiDefault=none
NodeName=$node NodeAddr=127.0.0.1 CPUs=4 State=UNKNOWN
PartitionName=debug Nodes=$node Default=YES MaxTime=INFINITE State=UP
EOF
slurmctld -D -f "$SLURM_CONF" >"$work/log/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D -f "$SLURM_CONF" >"$work/log/slurmd.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    [[ $(sinfo -h -n "$node" -o %T 2>/dev/null) == idle ]] && break
    sleep 0.2
done
[[ $(sinfo -h -n "$node" -o %T) == idle ]] || fail "the node did not come up"
echo "test-slurm: cluster up on $node in $(($(date +%s) - started)) s"

# The jobs find morvane-cli on PATH, as on a cluster where it is installed.
ln -s "$cli" "$work/bin/morvane-cli"
export PATH=$work/bin:$PATH

# --- the examples, out of the page ----------------------------------------
# The fenced block after the line "<!-- tools/test-slurm.sh: NAME -->".
example() {
    awk -v mark="<!-- tools/test-slurm.sh: $1 -->" '
        $0 == mark { found = 1; next }
        found == 1 && /^```/ { found = 2; next }
        found == 2 && /^```/ { exit }
        found == 2 { print }' docs/parts.md
}
for name in morvane-parts.sh submit morvane-srun.sh; do
    example "$name" >"$work/$name"
    [[ -s $work/$name ]] || fail "docs/parts.md has no example $name"
done

# Waits until the jobs have left the queue (sbatch --wait polls slowly).
wait_gone() {
    local deadline=$(($(date +%s) + 90))
    while [[ -n $(squeue -h -j "$1" -o %i 2>/dev/null) ]]; do
        (($(date +%s) < deadline)) || fail "jobs $1 still queued"
        sleep 0.2
    done
}

# "TASK=STATE ..." for the tasks of an array job, from the controller
# (there is no accounting).
task_states() {
    scontrol -o show job "$1" |
        sed -E 's/.* ArrayTaskId=([0-9]+) .* JobState=([A-Z_]+) .*/\1=\2/' | sort -n | xargs
}

# Submits the page's array and join from a folder of their own.
submit() {
    (cd "$1" && source "$work/submit" && echo "$array $join")
}

# A folder of its own for the next run, with the page's script SCRIPT.
new_run() {
    run=$work/$1
    mkdir "$run"
    cp "$work/$2" "$run/"
}

# JOB ended well and its log LOG (in the run's folder) ends with the
# joined file matching the job; WHAT names the run when not.
# The run's data is removed then (logs stay), to keep the disk's peak low.
matched() {
    [[ $(scontrol -o show job "$1") == *JobState=COMPLETED* ]] || fail "$3: job $1 did not complete"
    grep -q "^$run/morvane/data.csv: matches the job (289,000,000 bytes)$" "$run/$2" ||
        fail "$3: the joined file does not match"
    rm -rf "$run/morvane"
}

# --- the job array and its join --------------------------------------------
new_run run1 morvane-parts.sh
read -r array join < <(submit "$run")
wait_gone "$array,$join"
[[ $(task_states "$array") == "0=COMPLETED 1=COMPLETED 2=COMPLETED 3=COMPLETED" ]] ||
    fail "array tasks: $(task_states "$array")"
matched "$join" "morvane-join-$join.out" "the job array"
echo "test-slurm: job array of 4 parts joined, and the file matches"

# --- a task whose index is no part ----------------------------------------
# As the page says: morvane-cli refuses it (exit 2) and names --part.
stray=$(cd "$run" && sbatch --parsable --array=4 morvane-parts.sh)
wait_gone "$stray"
state=$(scontrol -o show job "$stray")
[[ $state == *JobState=FAILED* && $state == *ExitCode=2:0* ]] ||
    fail "the task of index 4: $(grep -o 'JobState=[^ ]*\|ExitCode=[^ ]*' <<<"$state" | xargs)"
grep -qF -- "--part: '4' is not a whole number from 0 to 3" "$run/morvane-parts-${stray}_4.out" ||
    fail "the log of the task of index 4 does not name --part"
echo "test-slurm: the task of index 4, no part of 4, refused with exit 2"

# --- the srun form ----------------------------------------------------------
new_run run2 morvane-srun.sh
srun_job=$(cd "$run" && sbatch --parsable morvane-srun.sh)
wait_gone "$srun_job"
matched "$srun_job" "morvane-srun-$srun_job.out" "the srun form"
echo "test-slurm: one step of 4 tasks joined, and the file matches"

# --- a task that fails ------------------------------------------------------
# The page's script with a wrong option for the task of part 2 alone.
new_run run3 morvane-parts.sh
sed -i '/^if \[\[ -n ${SLURM_ARRAY_TASK_ID-} \]\]; then$/a\
    [[ $SLURM_ARRAY_TASK_ID != 2 ]] || job+=(--no-such-option)' \
    "$run/morvane-parts.sh"
grep -q -- --no-such-option "$run/morvane-parts.sh" || fail "the wrong option was not put in"
read -r array join < <(submit "$run")
wait_gone "$array"
[[ $(task_states "$array") == "0=COMPLETED 1=COMPLETED 2=FAILED 3=COMPLETED" ]] ||
    fail "array tasks with part 2 given a wrong option: $(task_states "$array")"
grep -q "no-such-option" "$run/morvane-parts-${array}_2.out" || fail "task 2's log tells no reason"
for _ in $(seq 50); do
    [[ $(scontrol -o show job "$join") == *Reason=DependencyNeverSatisfied* ]] && break
    sleep 0.2
done
[[ $(scontrol -o show job "$join") == *JobState=PENDING*Reason=DependencyNeverSatisfied* ]] ||
    fail "the join after a failed task: $(scontrol -o show job "$join" | grep -o 'JobState=[^ ]*.*Reason=[^ ]*')"
scancel "$join"
[[ ! -e $run/morvane/data.csv ]] || fail "a file was joined although a task failed"
echo "test-slurm: task 2 failed (FAILED, exit $(scontrol -o show job "${array}_2" |
    grep -o 'ExitCode=[0-9:]*')); the join never ran"

# --- parts made again alone --------------------------------------------------
# Part 2 is still missing; part 1 gets a byte changed. The join, run
# alone, names both and joins nothing.
cp "$run/morvane/data.csv.1" "$work/part1.before"
printf '#' | dd of="$run/morvane/data.csv.1" bs=1 seek=1000 conv=notrunc status=none
cp "$work/morvane-parts.sh" "$run/morvane-parts.sh"
check=$(cd "$run" && sbatch --parsable --output=morvane-check-%j.out morvane-parts.sh)
wait_gone "$check"
[[ $(scontrol -o show job "$check") == *JobState=FAILED* ]] || fail "a join of damaged parts did not fail"
grep -q "2 of 4 parts differ from the job (parts 1, 2)" "$run/morvane-check-$check.out" ||
    fail "the join does not name the damaged and the missing part"
[[ ! -e $run/morvane/data.csv ]] || fail "a file was joined from damaged parts"

# As the page tells: the two parts made again by their tasks, then joined.
sed -i 's/--array=0-3/--array=1,2/' "$work/submit"
read -r array join < <(submit "$run")
wait_gone "$array,$join"
[[ $(task_states "$array") == "1=COMPLETED 2=COMPLETED" ]] || fail "tasks 1 and 2 again: $(task_states "$array")"
cmp "$work/part1.before" "$run/morvane/data.csv.1" || fail "part 1 made again differs from before"
rm "$work/part1.before"
matched "$join" "morvane-join-$join.out" "parts 1 and 2 made again"
echo "test-slurm: parts 1 and 2 made again alone, the same as before; the file matches"

failed=0
echo "test-slurm: all passed in $(($(date +%s) - started)) s"
