#pragma once

namespace KestroUtils {

/// Registers the framework's scene components (and the engine's) by type name, so scene, level and
/// template files can name them. A game calls it once before loading any of its files.
void RegisterFrameworkComponents();

}  // namespace KestroUtils
