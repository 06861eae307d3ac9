# Sourced by the tests that run the game program: a copy of the game's data in $work/game and a fresh player's own
# folders under $work/home, exported for the game; $entry is the folder of the first scene. Needs $data and $work.
rm -rf "$work"
mkdir -p "$work/home/data" "$work/home/config" "$work/home/runtime"
chmod 700 "$work/home/runtime"
cp -r "$data" "$work/game"
entry=$(sed -n 's:.*<Entry>\(.*\)</Entry>.*:\1:p' "$work/game/properties/config.xml")
export XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config" XDG_RUNTIME_DIR="$work/home/runtime"
