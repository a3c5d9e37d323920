#pragma once

#include "render/Style.h"

namespace kl24::knob::shape
{
/** Dimensions of the slim (secondary) body, in units of the image's half width. */
struct SlimParams
{
    int lobes;
    double top;
    double lobeDepth;
    double topEdge;
    double shoulder;
    double skirtHeight;
    double skirtInner;
    double skirtEdgeHeight;
    double outer;
    double capRadius;
    double capEdgeDrop;
    double grooveDepth;
};

/** Dimensions of the fluted (primary) body, in units of the image's half width. */
struct FlutedParams
{
    int flutes;
    double top;
    double fluteDepth;
    double outerTop;
    double rimInset;
    double edgeRound;
    double sideBaseHeight;
    double capRadius;
    double capDepth;
};

inline constexpr SlimParams slim { 24, 0.92, 0.013, 0.528, 0.676, 0.066, 0.7, 0.025, 0.86, 0.38, 0.003, 0.02 };
inline constexpr FlutedParams fluted { 10, 0.7, 0.044, 0.805, 0.055, 0.025, 0.13, 0.585, 0.013 };

/** A height of the body's surface and whether the point lies on its machined cap. */
struct Height
{
    double height = 0.0;
    bool cap = false;
};

/** The slim body's height at (x, y); y grows downwards. */
Height slimSurface (double x, double y);

/** The fluted body's height at (x, y) with its flutes turned by the phase angle. */
Height flutedSurface (double x, double y, double phase);
} // namespace kl24::knob::shape

namespace kl24::knob::detail
{
/** A point of a body: its height, cap flag and whether it belongs to the body at all. */
struct SurfacePoint
{
    double height = 0.0;
    bool cap = false;
    bool inside = false;
};

/** The surface of a style at (x, y); outside the unit disc, and beyond the slim body's rim, nothing is inside. */
SurfacePoint surface (Style style, double x, double y, double phase);

/** Only the height of a style's surface, the fast path for normals and neighbours. */
double height (Style style, double x, double y, double phase);
} // namespace kl24::knob::detail
