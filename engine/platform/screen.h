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
    static void Set(int width, int height, float dpi);
    /// The portrait phone surface a fresh process starts with.
    static void Reset() { Set(kDefaultWidth, kDefaultHeight, kDefaultDpi); }

private:
    static constexpr int kDefaultWidth = 540;
    static constexpr int kDefaultHeight = 960;
    static constexpr float kDefaultDpi = 96.0f;
    static inline int width_ = kDefaultWidth;
    static inline int height_ = kDefaultHeight;
    static inline float dpi_ = kDefaultDpi;
};

}  // namespace engine
