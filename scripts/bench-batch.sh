#!/usr/bin/env bash
# Throughput of `vornbase-cli batch`: generates an order list (every prebench type, 2 to 8
# inlets, metric) and makes it from scratch into a throw-away folder - project, G-code, STL
# and setup sheet per order - then prints the wall time per order.
#
#   scripts/bench-batch.sh [BUILD_DIR] [ORDERS] [JOBS] [BATCH OPTIONS...]  (defaults: build 100 2)
#   e.g. scripts/bench-batch.sh build 100 2 --no-check   (sheets without the program check)
set -euo pipefail
BUILD=${1:-build}
COUNT=${2:-100}
JOBS=${3:-2}
shift $(( $# < 3 ? $# : 3 ))
CLI="$BUILD/bin/vornbase-cli"
[ -x "$CLI" ] || { echo "bench-batch: no $CLI (build the vornbase-cli and vornbase targets)" >&2; exit 2; }
[ -x "$BUILD/bin/vornbase" ] || { echo "bench-batch: no $BUILD/bin/vornbase" >&2; exit 2; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

python3 - "$COUNT" > "$WORK/orders.csv" <<'EOF'
import random, sys
random.seed(21)
count = int(sys.argv[1])
head = ["name", "type", "baseShape", "radius", "height", "apexAngle", "outletDiameter",
        "deadEndDiameter", "channelType", "draftAngle"]
for i in range(8):
    head += [f"channel[{i}].{f}" for f in ("enabled", "angle", "drop", "diameter")]
print(",".join(head))
types = ["BT_Junction"] * 6 + ["BT_DeadEnd", "BT_Channel", "BT_WireExport"]
for n in range(count):
    t = types[n % len(types)]
    radius = random.choice([400, 500, 600])
    row = [f"order {n + 1:03d}", t, random.choice(["BS_Cone", "BS_Cone", "BS_RoofTop"]),
           radius, random.choice([25, 30, 40]), random.choice([6, 8, 10]),
           random.choice([200, 250, 300]), random.choice([200, 250]),
           random.choice(["CT_Full", "CT_Full", "CT_ThreeQuarter", "CT_Half"]), 5]
    inlets = random.randint(2, 8) if t in ("BT_Junction", "BT_WireExport") else 0
    # Neighbouring inlets at least 30 degrees apart, as pipes of these sizes need.
    angles = [45 + k * (270 // max(inlets - 1, 1)) for k in range(inlets)] if inlets else []
    for i in range(8):
        if i < inlets:
            row += [1, angles[i], random.choice([30, 50, 80]), random.choice([150, 160, 200])]
        else:
            row += [0, "", "", ""]
    print(",".join(str(x) for x in row))
EOF

echo "bench-batch: $COUNT orders, --jobs $JOBS $*, $(nproc) processors" >&2
set +e
# The processor time of the whole run (the sheet makers are waited for, so it is counted) tells
# what the run costs when other work shares the processors.
/usr/bin/time -f "%e %U %S" -o "$WORK/time" \
  "$CLI" --appdir "$WORK/app" --quiet batch "$WORK/orders.csv" -o "$WORK/out" --jobs "$JOBS" \
  --metric "$@" >/dev/null
rc=$?
set -e
done=$(grep -c ',done,' "$WORK/out/summary.csv" || true)
read -r wall user sys < "$WORK/time"
python3 - "$wall" "$user" "$sys" "$COUNT" "$done" "$rc" "$(nproc)" <<'EOF'
import sys
wall, user, system = map(float, sys.argv[1:4])
count, done, rc, cpus = int(sys.argv[4]), int(sys.argv[5]), sys.argv[6], int(sys.argv[7])
print(f"orders made:      {done} of {count} (exit {rc})")
print(f"wall time:        {wall:.1f} s, {wall / count:.2f} s per order")
print(f"processor time:   {user + system:.1f} s, {(user + system) / count:.2f} s per order"
      f" ({(user + system) / count / cpus:.2f} s per order on {cpus} otherwise idle processors)")
EOF
