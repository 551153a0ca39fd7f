// The floor for the first-paint comparison: a bare SDL window with the hints our toolkit sets, the setup window's
// size and one software frame (a gradient, so the probe sees a painted picture), repainted when exposed. It
// waits for events until it is ended.
// Usage: rsx_bare_sdl_window [WIDTH HEIGHT]
#include <SDL.h>

#include <cstdint>
#include <cstdlib>

namespace {

void Paint(SDL_Window* window)
{
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface)
        return;
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; ++y) {
        auto* row = reinterpret_cast<uint8_t*>(surface->pixels) + y * surface->pitch;
        for (int x = 0; x < surface->w; ++x) {
            Uint32 pixel = SDL_MapRGB(surface->format, static_cast<Uint8>(x * 255 / surface->w),
                                      static_cast<Uint8>(y * 255 / surface->h), 160);
            SDL_memcpy(row + x * surface->format->BytesPerPixel, &pixel, surface->format->BytesPerPixel);
        }
    }
    SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(window);
}

} // namespace

int main(int argc, char** argv)
{
    int width = argc == 3 ? std::atoi(argv[1]) : 650;
    int height = argc == 3 ? std::atoi(argv[2]) : 520;
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    SDL_StartTextInput();
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                          SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
    if (!window)
        return 1;
    SDL_ShowWindow(window);
    Paint(window);
    SDL_Event event;
    while (SDL_WaitEvent(&event)) {
        if (event.type == SDL_QUIT)
            break;
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED)
            Paint(window);
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
