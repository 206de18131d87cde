#pragma once
// Whether animations of values should be skipped because the user asked the desktop for less
// motion, and the damped spring that the animated values move along.

namespace tamsindor {

// Off unless the desktop says animations are off: TAMSINDOR_REDUCE_MOTION=1 in the environment, or
// gtk-enable-animations=false in the GTK 3 settings ($XDG_CONFIG_HOME/gtk-3.0/settings.ini).
// Read afresh at every call, so a change of the setting reaches the next animation.
bool reduceMotion();

// How far a damped spring of `response` seconds (its undamped period) and `damping` (a fraction
// of critical damping, held to 0.01...0.99) has travelled after `seconds`, as a share of its way:
// 0 at the start, settling at 1.
double springProgress(double seconds, double response, double damping);
// The time after which the spring's remaining swing is below a thousandth, in milliseconds.
int springSettleMilliseconds(double response, double damping);
// The spring's share of its way at `progress` (0...1) through an animation `durationSeconds`
// long; the small rest left at the end is taken out linearly, so that it ends exactly on 1.
double springEased(double progress, double durationSeconds, double response, double damping);

}  // namespace tamsindor
