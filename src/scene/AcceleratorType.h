#pragma once

/// Acceleration structure chosen for one render; the values are stable.
enum AcceleratorType {
    NO_ACCELERATION = 0,
    AABB_TREE = 1,
    KD_TREE = 2,
    UNIFORM_GRID = 3,
    LIGHT_BUFFER = 4,
};
