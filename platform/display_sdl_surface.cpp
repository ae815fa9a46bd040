// The window's lean path: the screen written straight into the window's own surface, each
// pixel a whole block at whole factors, with no GPU, renderer or texture between.
#include <algorithm>

#include "platform/display.h"
#include "platform/display_sdl.h"
#include "platform/window.h"

namespace {

// The strips meet without overlapping: top and bottom span the whole surface, left and right only
// the picture's height. With a 1300x1000 surface and a 1280x960 picture at (10, 20), they are two
// of 1300x20 and two of 10x960.
void clearBorders(SDL_Surface* surface, const SDL_Rect& place) {
    Uint32 black = sdlLib.MapRGB(surface->format, 0, 0, 0);
    SDL_Rect borders[4] = {
        {0, 0, surface->w, place.y},
        {0, place.y + place.h, surface->w, surface->h - place.y - place.h},
        {0, place.y, place.x, place.h},
        {place.x + place.w, place.y, surface->w - place.x - place.w, place.h},
    };
    for (const SDL_Rect& border : borders)
        if (border.w > 0 && border.h > 0) sdlLib.FillRect(surface, &border, black);
}

// The pitch counts bytes and may include padding after the pixels, so the step is taken on a byte
// pointer before the cast.
Uint32* surfaceRow(SDL_Surface* surface, int y) {
    return reinterpret_cast<Uint32*>(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch);
}

}  // namespace

bool paintSurface(SDL_Window* window, const SDL_Rect& place) {
    // Fetched at each paint, because SDL invalidates the old surface when the window changes size.
    SDL_Surface* surface = sdlLib.GetWindowSurface(window);
    if (!surface || surface->format->BytesPerPixel != 4) return false;
    uint32_t rgb[16];
    shownPalette(rgb);
    Uint32 colours[16];
    // The surface may order its channels differently from the palette's 0xRRGGBB, so the 16
    // colours are converted once here and the pixel loops only look them up.
    for (int i = 0; i < 16; ++i)
        colours[i] =
            sdlLib.MapRGB(surface->format, Uint8(rgb[i] >> 16), Uint8(rgb[i] >> 8), Uint8(rgb[i]));
    if (SDL_MUSTLOCK(surface) && sdlLib.LockSurface(surface) != 0) return false;
    clearBorders(surface, place);
    const uint8_t* pixels = screenPixels();
    int scale = place.w / screenWidth;
    // A 1280x960 place gives scale 2 and passes; 400x300 gives scale 0 and takes the nearest-pixel
    // branch.
    if (scale >= 1 && place.w == screenWidth * scale && place.h == screenHeight * scale) {
        for (int y = 0; y < screenHeight; ++y) {
            Uint32* row = surfaceRow(surface, place.y + y * scale) + place.x;
            const uint8_t* source = pixels + y * screenWidth;
            if (scale == 2) {  // the usual desktop: both rows at once, nothing read back
                Uint32* below = surfaceRow(surface, place.y + y * 2 + 1) + place.x;
                for (int x = 0; x < screenWidth; ++x) {
                    Uint32 colour = colours[source[x] & 15];
                    row[2 * x] = row[2 * x + 1] = below[2 * x] = below[2 * x + 1] = colour;
                }
                continue;
            }
            for (int x = 0; x < screenWidth; ++x)
                std::fill_n(row + x * scale, scale, colours[source[x] & 15]);
            // At scale 3 the row just filled is copied to the two rows below it.
            for (int copy = 1; copy < scale; ++copy)
                std::copy_n(row, place.w,
                            surfaceRow(surface, place.y + y * scale + copy) + place.x);
        }
    } else {  // smaller than the screen: the nearest pixel
        for (int y = 0; y < place.h; ++y) {
            Uint32* row = surfaceRow(surface, place.y + y) + place.x;
            // Multiplying before dividing keeps the fraction: at height 300, row 299 reads source
            // row 478, still below 480.
            const uint8_t* source = pixels + (y * screenHeight / place.h) * screenWidth;
            for (int x = 0; x < place.w; ++x)
                row[x] = colours[source[x * screenWidth / place.w] & 15];
        }
    }
    if (SDL_MUSTLOCK(surface)) sdlLib.UnlockSurface(surface);
    return sdlLib.UpdateWindowSurface(window) == 0;
}
