#include "accessimport.h"
