#include "document_window/DocumentWindow.h"
int placeholder_window_test = 0;
