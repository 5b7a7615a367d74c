// Everything of the UI core in one include.
#pragma once

#include "uicore/context.h"
#include "uicore/core.h"
#include "uicore/element.h"
#include "uicore/element_document.h"
#include "uicore/event.h"
#include "uicore/factory.h"
#include "uicore/input.h"
#include "uicore/interfaces.h"
#include "uicore/property.h"
#include "uicore/style_sheet.h"
#include "uicore/style_sheet_specification.h"
#include "uicore/transform.h"
#include "uicore/font_engine.h"
