// Twips (1/1440 inch) to logical pixels: 15 twips make one pixel at 96 dots per inch, and Qt scales
// logical pixels on HiDPI screens.
#pragma once

#include <QRect>
#include <QSize>

namespace trindle::platform {

inline constexpr int kTwipsPerPixel = 15;

// Rounds to the nearest pixel; with an odd divisor there is never a tie.
constexpr int TwipsToPixels(int twips) {
    return twips >= 0 ? (twips + kTwipsPerPixel / 2) / kTwipsPerPixel
                      : -((-twips + kTwipsPerPixel / 2) / kTwipsPerPixel);
}

constexpr QSize TwipsToPixels(int width, int height) {
    return QSize(TwipsToPixels(width), TwipsToPixels(height));
}

constexpr QRect TwipsToPixels(int left, int top, int width, int height) {
    return QRect(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
}

} // namespace trindle::platform
