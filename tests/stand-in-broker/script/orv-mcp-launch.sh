#!/bin/sh
# The stand-in's agent launcher. It answers only the read-only handoff check:
#   orv-mcp-launch.sh --profile <profile> --check
# and runs it with the node that sits beside the packaged service, else the one on the PATH.
here=${0%/*}
[ "$here" = "$0" ] && here=.
node="$here/../../bin/node"
[ -x "$node" ] || node=node
exec "$node" "$here/../scripts/mcp-launch.mjs" "$@"
