"""Glass patterns as NumPy arrays, drawn by the engine of the glass pattern renderer.

Settings are the renderer's long options with - written _; help(glasspattern.render) lists them
with their defaults and ranges. The same settings and seed give the renderer's pixels.
"""

from glasspattern._engine import (__version__, check, frame_seed, last_seed, metadata, pairs,
                                  render, save)
from glasspattern.dataset import GlassPatterns, expand_conditions
from glasspattern.psychopy import psychopy_texture
from glasspattern.sets import write_set

__all__ = ["GlassPatterns", "check", "expand_conditions", "frame_seed", "last_seed", "metadata",
           "pairs", "psychopy_texture", "render", "save", "write_set"]
