#pragma once
// Whether animations of values should be skipped because the user asked the desktop for less motion.

namespace tamsindor {

// Off unless the desktop says animations are off: TAMSINDOR_REDUCE_MOTION=1 in the environment, or
// gtk-enable-animations=false in the GTK 3 settings ($XDG_CONFIG_HOME/gtk-3.0/settings.ini).
// Read afresh at every call, so a change of the setting reaches the next animation.
bool reduceMotion();

}  // namespace tamsindor
