#pragma once
// The size and pixel density of the surface the game is shown on. The window app sets it from the
// window's drawable size; the headless app and the tests set what they need. Screen pixels have their
// origin at the bottom-left corner, y up.
namespace engine {

class Screen {
public:
    static int Width() { return width_; }
    static int Height() { return height_; }
    /// Dots per inch; the input rules turn physical distances into pixels with it.
    static float Dpi() { return dpi_; }
    static void Set(int width, int height, float dpi) {
        width_ = width > 0 ? width : 1;
        height_ = height > 0 ? height : 1;
        dpi_ = dpi > 0 ? dpi : 96.0f;
    }

private:
    static inline int width_ = 540;
    static inline int height_ = 960;
    static inline float dpi_ = 96.0f;
};

}  // namespace engine
