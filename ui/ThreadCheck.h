#pragma once

namespace ui {

// Controls belong to the window thread. Workers reach them only through PaintManager::Post;
// debug builds stop at once when a setter runs anywhere else.
bool IsWindowThread();
void CheckWindowThread(const char* where);

}  // namespace ui

#ifndef NDEBUG
#define UI_CHECK_WINDOW_THREAD() ::ui::CheckWindowThread(__func__)
#else
#define UI_CHECK_WINDOW_THREAD() ((void)0)
#endif
