"""Pictures as PsychoPy textures."""

import numpy as np


def psychopy_texture(picture):
    """The float32 array PsychoPy's ImageStim takes: grey v as v / 127.5 - 1 (0 is -1, 255 is +1;
    a uint16 picture by its own scale, v / 32767.5 - 1; float pictures as grey levels 0..255),
    rows flipped, as PsychoPy shows an array's first row at the bottom. A colour picture (height x
    width x 3) keeps its red, green and blue, each so, for ImageStim's colorSpace "rgb"."""
    levels = np.asarray(picture)
    if levels.ndim != 2 and not (levels.ndim == 3 and levels.shape[2] == 3):
        raise ValueError("a picture is height x width, or height x width x 3 in colour, not "
                         f"of shape {levels.shape}")
    if levels.dtype == np.uint16:
        half = 32767.5
    elif levels.dtype == np.uint8 or np.issubdtype(levels.dtype, np.floating):
        half = 127.5
    else:
        raise TypeError(f"a picture is uint8, uint16 or float, not {levels.dtype}")
    # Worked out in doubles, so each value is the definition's rounded once to float32.
    return np.ascontiguousarray((levels[::-1] / half - 1).astype(np.float32))
