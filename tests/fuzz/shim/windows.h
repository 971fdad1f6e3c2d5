// The one Windows name the kit's header needs when it is built natively for
// the fuzz harness: the device context of KImage::Draw, which the harness
// neither builds nor calls.
#pragma once

typedef struct HDC__ *HDC;
