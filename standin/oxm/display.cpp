/*
 * Keeps a picture in a DIB section, draws on it through GDI and copies it to a child window when
 * that window paints. The drawing functions have an effect only after openDisplay has succeeded:
 * each goes through drawWith, which locks the picture, draws and invalidates the window, so the
 * pixels reach the screen later, on the window's own thread. takeSnapshot reads the same pixels
 * under the same lock. Input travels the other way: the window procedure and a queue hook store
 * the key and set the events.
 */
#include "standin/oxm/display.h"

#include <cstring>
#include <mutex>

#include "standin/oxm/trace_log.h"

HWND displayWindow;
HANDLE clickEvent;
HANDLE keyEvent;
volatile LONG lastKey;

namespace {
const char kClassName[] = "OxmStandinDisplay";
std::mutex pictureLock; // the picture is drawn on the script's thread and painted on the window's
// The DIB section and the address of its pixels. That memory belongs to the bitmap, so the two are
// set and cleared together, under pictureLock.
HBITMAP picture;
void *pictureBits;

// Shared by the DIB section, the painting and the snapshot, so that they agree on the layout. A
// row is 800 * 3 = 2400 bytes, a multiple of 4 as DIB rows must be; another width could need
// padding in kDisplayStride.
BITMAPINFOHEADER pictureHeader() {
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = kDisplayWidth;
    header.biHeight = kDisplayHeight; // bottom-up, as a BMP file stores it
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = kDisplayStride * kDisplayHeight;
    return header;
}

void paintTo(HDC dc) {
    BITMAPINFO info = {};
    info.bmiHeader = pictureHeader();
    std::lock_guard<std::mutex> hold(pictureLock);
    if (pictureBits)
        SetDIBitsToDevice(dc, 0, 0, kDisplayWidth, kDisplayHeight, 0, 0, 0, kDisplayHeight, pictureBits, &info,
                          DIB_RGB_COLORS);
}

HHOOK sentHook;
HHOOK queueHook;
HWND displayParent;

void noteKey(WPARAM key) {
    // Stored before the event is set, so that a thread woken by keyEvent finds this key or a later
    // one.
    InterlockedExchange(&lastKey, LONG(key));
    if (keyEvent) SetEvent(keyEvent);
}

void traceMessage(const char *name, WPARAM wParam, LPARAM lParam) {
    traceFormat("window %s 0x%08X 0x%08X", name, unsigned(wParam), unsigned(lParam));
}

// Sees only what is sent to the display (SendMessage, from this thread or another), never
// what the queue dispatches: the host's forwarded messages, not the system's own paints.
LRESULT CALLBACK SentMessageHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && displayWindow) {
        const auto *sent = reinterpret_cast<const CWPSTRUCT *>(lParam);
        if (sent->hwnd == displayWindow) {
            // Clicks and keys are absent here because DisplayWindowProc traces them itself; a sent
            // one would be traced twice.
            switch (sent->message) {
            case WM_SETFOCUS: traceMessage("WM_SETFOCUS", sent->wParam, sent->lParam); break;
            case WM_KILLFOCUS: traceMessage("WM_KILLFOCUS", sent->wParam, sent->lParam); break;
            case WM_PAINT: traceMessage("WM_PAINT", sent->wParam, sent->lParam); break;
            case WM_MOUSEWHEEL: traceMessage("WM_MOUSEWHEEL", sent->wParam, sent->lParam); break;
            default: break;
            }
        }
    }
    return CallNextHookEx(sentHook, code, wParam, lParam);
}

// Keys go to the window with the focus, which the host keeps on its main window; the
// display takes the keys that the main window's thread takes out of its queue as well.
LRESULT CALLBACK QueueHook(int code, WPARAM wParam, LPARAM lParam) {
    // A peek that leaves the message in the queue comes here too, with PM_NOREMOVE; counting it
    // would note one key press twice.
    if (code == HC_ACTION && wParam == PM_REMOVE && displayParent) {
        const auto *message = reinterpret_cast<const MSG *>(lParam);
        if (message->message == WM_KEYDOWN && message->hwnd == displayParent) {
            traceFormat("main WM_KEYDOWN 0x%08X 0x%08X", unsigned(message->wParam), unsigned(message->lParam));
            noteKey(message->wParam);
        }
    }
    return CallNextHookEx(queueHook, code, wParam, lParam);
}

LRESULT CALLBACK DisplayWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        RECT update;
        if (GetUpdateRect(window, &update, FALSE)) {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            paintTo(dc);
            EndPaint(window, &paint);
        } else {
            // A WM_PAINT sent without an invalid region: repaint the whole picture.
            HDC dc = GetDC(window);
            paintTo(dc);
            ReleaseDC(window, dc);
        }
        return 0;
    }
    // Reports the background as erased: the picture covers the whole window, so erasing first
    // would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
        traceMessage("WM_LBUTTONDOWN", wParam, lParam);
        if (clickEvent) SetEvent(clickEvent);
        return 0;
    case WM_KEYDOWN:
        traceMessage("WM_KEYDOWN", wParam, lParam);
        noteKey(wParam);
        return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

// Runs draw with a memory DC that holds the picture, then asks the window to repaint.
template <typename Draw> void drawWith(Draw draw) {
    {
        // Held while draw runs, so draw must not call anything that takes pictureLock again: the
        // mutex is not recursive.
        std::lock_guard<std::mutex> hold(pictureLock);
        if (!picture) return;
        HDC dc = CreateCompatibleDC(nullptr);
        if (!dc) return;
        HGDIOBJ old = SelectObject(dc, picture);
        draw(dc);
        SelectObject(dc, old);
        DeleteDC(dc);
        // GDI may batch a thread's drawing calls. paintTo and takeSnapshot read the pixels by
        // address, so the batch has to be carried out before the lock is released.
        GdiFlush();
    }
    if (displayWindow) InvalidateRect(displayWindow, nullptr, FALSE);
}

// RGB keeps only the low byte of each part: 300 would become 44 without this, and becomes 255 with
// it.
int clampColour(int value) {
    return value < 0 ? 0 : value > 255 ? 255 : value;
}
// Script coordinates far off the picture mean nothing, and their sums must not overflow.
int clampPlace(int value) {
    return value < -32768 ? -32768 : value > 32767 ? 32767 : value;
}
} // namespace

// The window and both hooks belong to the calling thread, which must therefore be the one that
// dispatches the main window's messages. The picture and the events are made before the window, so
// that its first messages find them ready.
bool openDisplay(HINSTANCE module, HWND parent) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DisplayWindowProc;
    windowClass.hInstance = module;
    windowClass.lpszClassName = kClassName;
    // closeDisplay leaves the class registered, so a later open finds it there and goes on with
    // it.
    if (!RegisterClassA(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;

    BITMAPINFO info = {};
    info.bmiHeader = pictureHeader();
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) return false;
    memset(bits, 0, kDisplayStride * kDisplayHeight);
    {
        std::lock_guard<std::mutex> hold(pictureLock);
        picture = bitmap;
        pictureBits = bits;
    }
    clickEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    keyEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    displayWindow = CreateWindowExA(0, kClassName, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, kDisplayWidth,
                                    kDisplayHeight, parent, nullptr, module, nullptr);
    if (!displayWindow) {
        closeDisplay();
        return false;
    }
    displayParent = parent;
    sentHook = SetWindowsHookExA(WH_CALLWNDPROC, SentMessageHook, nullptr, GetCurrentThreadId());
    queueHook = SetWindowsHookExA(WH_GETMESSAGE, QueueHook, nullptr, GetCurrentThreadId());
    return true;
}

// Each part is tested before its release, so this also serves an openDisplay that failed at the
// window. The window is destroyed before the lock is taken, since DestroyWindow runs the window
// procedure on this thread and a paint there would need pictureLock.
void closeDisplay() {
    if (sentHook) UnhookWindowsHookEx(sentHook);
    if (queueHook) UnhookWindowsHookEx(queueHook);
    sentHook = queueHook = nullptr;
    displayParent = nullptr;
    if (displayWindow) {
        // Already gone when the parent was destroyed first; the handle is only forgotten then.
        if (IsWindow(displayWindow)) DestroyWindow(displayWindow);
        displayWindow = nullptr;
    }
    std::lock_guard<std::mutex> hold(pictureLock);
    if (picture) DeleteObject(picture);
    picture = nullptr;
    pictureBits = nullptr;
    if (clickEvent) CloseHandle(clickEvent);
    if (keyEvent) CloseHandle(keyEvent);
    clickEvent = keyEvent = nullptr;
}

void drawFill(int r, int g, int b) {
    drawRect(0, 0, kDisplayWidth, kDisplayHeight, r, g, b);
}

void drawRect(int x, int y, int width, int height, int r, int g, int b) {
    if (width <= 0 || height <= 0) return;
    x = clampPlace(x);
    y = clampPlace(y);
    width = clampPlace(width);
    height = clampPlace(height);
    drawWith([&](HDC dc) {
        HBRUSH brush = CreateSolidBrush(RGB(clampColour(r), clampColour(g), clampColour(b)));
        // After the clamping the largest edge is 32767 + 32767 = 65534, far inside a LONG.
        RECT rect = {x, y, x + width, y + height};
        FillRect(dc, &rect, brush);
        DeleteObject(brush);
    });
}

void drawText(int x, int y, int size, int r, int g, int b, const std::string &text) {
    x = clampPlace(x);
    y = clampPlace(y);
    // The font gets the negated size, which GDI takes as character height: 24 gives -24. Zero or
    // less becomes 16, and 5000 becomes 1000.
    size = size > 1000 ? 1000 : size;
    drawWith([&](HDC dc) {
        // No face name: any font of the Japanese character set will do.
        HFONT font =
            CreateFontA(-(size > 0 ? size : 16), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, FIXED_PITCH | FF_MODERN, "");
        HGDIOBJ oldFont = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(clampColour(r), clampColour(g), clampColour(b)));
        // The bytes are read in the font's character set, Shift-JIS, whatever the system's code
        // page is. The length counts bytes, not characters.
        TextOutA(dc, x, y, text.data(), int(text.size()));
        SelectObject(dc, oldFont);
        DeleteObject(font);
    });
}

bool drawImage(int x, int y, const std::string &path) {
    HBITMAP image =
        HBITMAP(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    if (!image) return false;
    BITMAP size = {};
    GetObjectA(image, sizeof size, &size);
    x = clampPlace(x);
    y = clampPlace(y);
    drawWith([&](HDC dc) {
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, image);
        BitBlt(dc, x, y, size.bmWidth, size.bmHeight, source, 0, 0, SRCCOPY);
        SelectObject(source, old);
        DeleteDC(source);
    });
    DeleteObject(image);
    return true;
}

HLOCAL takeSnapshot() {
    std::lock_guard<std::mutex> hold(pictureLock);
    if (!pictureBits) return nullptr;
    HLOCAL block = LocalAlloc(LMEM_MOVEABLE, kSnapshotSize);
    if (!block) return nullptr;
    auto *bytes = static_cast<uint8_t *>(LocalLock(block));
    if (!bytes) {
        LocalFree(block);
        return nullptr;
    }
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42; // "BM"
    file.bfSize = kSnapshotSize;
    // The pixels follow the two headers, 14 + 40 = 54 bytes. They are copied unchanged, because
    // the picture already has a BMP file's row order and padding; the whole comes to 54 + 2400 *
    // 600 = 1440054 bytes. The caller owns the block.
    file.bfOffBits = 54;
    BITMAPINFOHEADER info = pictureHeader();
    static_assert(sizeof file == 14 && sizeof info == 40);
    memcpy(bytes, &file, 14);
    memcpy(bytes + 14, &info, 40);
    memcpy(bytes + 54, pictureBits, kDisplayStride * kDisplayHeight);
    LocalUnlock(block);
    return block;
}
