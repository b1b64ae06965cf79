#pragma once
// The window's scale: monitor scaling times the user's scale setting, in tenths. Qt already
// scales logical pixels by the monitor's exact ratio, so our sizes in units are multiplied by
// the remaining factor (scale / device pixel ratio).

namespace getid {

// Rounded to the nearest tenth, halves away from zero (1.25 -> 1.3); a user setting of 0 or
// less, or one that is not a number, counts as 1.
double windowScale(double monitorScaling, double userScale);

// Logical pixels per unit for a window whose device pixel ratio is `devicePixelRatio`.
double unitFactor(double scale, double devicePixelRatio);

// `units` in logical pixels, rounded up to a whole pixel (so a size never comes out short).
int unitsToPixels(double units, double factor);

}  // namespace getid
