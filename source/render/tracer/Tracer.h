#pragma once

namespace ferrow::knob
{
/** A point or direction; lengths are in knob radii, z points towards the viewer, y up in the image. */
struct Vec
{
    double x = 0.0, y = 0.0, z = 0.0;
};

/** A colour with alpha, each channel nominally 0 to 1. */
struct Rgba
{
    double r = 0.0, g = 0.0, b = 0.0, a = 0.0;
};

/** A colour without alpha. */
struct Rgb
{
    double r = 0.0, g = 0.0, b = 0.0;
};

/** The settings of one render. */
struct Options
{
    double viewExtent = 1.29;          ///< half the width of the square view, in knob radii
    bool gripRidges = false;           ///< 24 shallow ridges on the knob's side
    double angle = 0.0;                ///< rotation of the turning features, radians
    Rgb paint { 0.87, 0.89, 0.83 };    ///< the painted pointer line on the skirt
};

/** The nearest intersection of one ray with the knob; t = 1e9 means none. */
struct Hit
{
    double t = 1e9;
    Vec point;
    Vec normal;
    bool cap = false;
};

/** One traced sample: its hit, shaded colour, contact-shadow weight and key-light visibility. */
struct Sample
{
    Hit hit;
    double r = 0.0, g = 0.0, b = 0.0, a = 0.0;
    double contact = 0.0;
    double visibility = 1.0;
};

/** The rays that miss report this distance or more. */
inline constexpr double missDistance = 1e8;

/** The nearest hit of a ray with the knob. */
Hit intersect (Vec origin, Vec direction, const Options& options);

/** The fraction of the key light that reaches a hit, 0 to 1. */
double lightVisibility (const Hit& hit, const Options& options);

/** The shaded colour of a hit seen along the towards-viewer vector, with the given key-light visibility. */
Rgba shade (const Hit& hit, Vec towardsViewer, const Options& options, double visibility);

/** A sample's colour with the knob turned by the angle: ridges re-shaded, indicator marks applied. */
Rgba marked (const Sample& sample, double angle, const Options& options);
} // namespace ferrow::knob
