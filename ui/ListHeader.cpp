#include "ui/ListHeader.h"
