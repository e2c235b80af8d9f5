"""Glass patterns as NumPy arrays, drawn by the engine of the glass pattern renderer.

Settings are the renderer's long options with - written _; help(glasspattern.render) lists them
with their defaults and ranges, and inspect.signature each with its type. The same settings and
seed give the renderer's pixels.
"""

from glasspattern._engine import __version__
from glasspattern.dataset import GlassPatterns, expand_conditions
from glasspattern.psychopy import psychopy_texture
from glasspattern.sets import write_set
from glasspattern.written_set import WrittenSet
from glasspattern.signatures import frame_seed, last_seed, with_signature

render = with_signature("render")
pairs = with_signature("pairs")
metadata = with_signature("metadata")
check = with_signature("check")
audit_cues = with_signature("audit_cues")
methods = with_signature("methods")
save = with_signature("save")

__all__ = ["GlassPatterns", "WrittenSet", "audit_cues", "check", "expand_conditions", "frame_seed", "last_seed", "metadata", "methods",
           "pairs", "psychopy_texture", "render", "save", "write_set"]
