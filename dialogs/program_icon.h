#pragma once

// The program's icon (window icon, about box), in every size that is compiled in.

#include <QIcon>

QIcon program_icon();
