"""The engine's functions with real signatures: every setting of the table a keyword with its
type and default, so inspect.signature, help() and editors show them."""

import functools
import inspect
import typing
from typing import Optional, Union

from glasspattern import _engine

_KINDS = {"whole": int, "real": float, "choice": str, "switch": bool, "numbers": str}
# What each kind of the second table's rows takes.
_CONTEXT = {"display": Optional[float], "mask": Optional[object], "seed": Optional[int],
            "layers": Optional[list], "rounding": Optional[bool]}


def _annotation(row):
    # A length also takes a string with its unit: "15arcmin", "0.5deg", "12px".
    kind = _KINDS[row["kind"]]
    # Several numbers: a text ("lms:0.1,-0.1,0"), or where no word leads them any sequence.
    if row["kind"] == "numbers" and not row["choices"]:
        kind = Union[str, typing.Sequence[float]]
    elif row["unit"] == "pixel" or row["word"]:  # or the word for a value not given
        kind = Union[kind, str]
    return Optional[kind] if row["optional"] else kind


def setting_parameters():
    """A keyword-only parameter for each setting of the table, in its order, then each of the
    second table's (the display, the signal mask, the layers, the seed) but the frame, which functions take
    where they draw frames."""
    parameters = [inspect.Parameter(row["name"], inspect.Parameter.KEYWORD_ONLY,
                                    default=row["default"], annotation=_annotation(row))
                  for row in _engine.setting_rows()]
    parameters += [inspect.Parameter(row["name"], inspect.Parameter.KEYWORD_ONLY, default=None,
                                     annotation=_CONTEXT[row["kind"]])
                   for row in _engine.context_rows() if row["kind"] in _CONTEXT]
    return parameters


# The second table's keywords that may be left at None, for the engine to leave out.
_LEFT_OUT_AT_NONE = tuple(row["name"] for row in _engine.context_rows()
                          if row["kind"] in ("display", "mask", "frame", "layers", "rounding"))


def _keyword(name, default, annotation):
    return inspect.Parameter(name, inspect.Parameter.KEYWORD_ONLY, default=default,
                             annotation=annotation)


# What each function takes beyond the settings and the seed.
_EXTRA = {
    "render": [_keyword("frame", 0, int), _keyword("dtype", None, object)],
    "pairs": [_keyword("frame", 0, int)],
    "metadata": [_keyword("frame", 0, int)],
    "check": [_keyword("frame", 0, int)],
    "audit_cues": [_keyword("seeds", 100, int), _keyword("against", 0, Union[int, str])],
    "methods": [_keyword("frames", None, Optional[int]), _keyword("fps", None, Optional[int])],
    "save": [_keyword("path", inspect.Parameter.empty, object), _keyword("frame", 0, int),
             _keyword("frames", None, Optional[int])],
}


def with_signature(name):
    """The engine's function `name` with its signature."""
    engine = getattr(_engine, name)
    extra = _EXTRA[name]
    # A keyword without a default (the path to save to) reads best first.
    parameters = [p for p in extra if p.default is inspect.Parameter.empty] + \
        setting_parameters() + [p for p in extra if p.default is not inspect.Parameter.empty]

    @functools.wraps(engine)
    def call(**keywords):
        # Keywords left at None that the engine has no None for are left out.
        for keyword in ("dtype", "frames", "fps", *_LEFT_OUT_AT_NONE):
            if keywords.get(keyword, 0) is None:
                del keywords[keyword]
        return engine(**keywords)

    call.__signature__ = inspect.Signature(parameters)
    # The engine's own first line spells every keyword as an object: the signature says more.
    doc = engine.__doc__ or ""
    call.__doc__ = doc.split("\n\n", 1)[1] if doc.startswith(name + "(") and "\n\n" in doc \
        else doc
    return call


def frame_seed(seed: int, frame: int) -> int:
    """The field seed of frame `frame` of the sequence of `seed`: the seed itself for frame 0,
    mix(seed + frame * 0x9e3779b97f4a7c15) modulo 2**64 after it (SplitMix64's mixing step)."""
    return _engine.frame_seed(seed, frame)


def last_seed() -> int:
    """The seed of this thread's last drawing, also when it came from the clock."""
    return _engine.last_seed()


def stub_text():
    """The type stubs of the package, made from the setting table (glasspattern/__init__.pyi)."""
    def annotation_text(annotation):
        # Written as a stub is read: Optional[...] rather than a Union holding NoneType.
        arguments = [a for a in typing.get_args(annotation) if a is not type(None)]
        if typing.get_origin(annotation) is Union and len(arguments) < len(
                typing.get_args(annotation)):
            inner = arguments[0] if len(arguments) == 1 else Union[tuple(arguments)]
            return f"Optional[{annotation_text(inner)}]"
        if typing.get_origin(annotation) is Union:
            return "Union[" + ", ".join(annotation_text(a) for a in arguments) + "]"
        return annotation.__name__ if isinstance(annotation, type) else \
            str(annotation).replace("typing.", "")

    def parameter_text(parameter):
        annotation = annotation_text(parameter.annotation)
        if parameter.default is inspect.Parameter.empty:
            return f"{parameter.name}: {annotation}"
        return f"{parameter.name}: {annotation} = {parameter.default!r}"

    returns = {"render": "numpy.ndarray", "pairs": "dict[str, numpy.ndarray]",
               "metadata": "dict[str, Any]", "check": "None", "save": "dict[str, Any]",
               "audit_cues": "dict[str, Any]", "methods": "str"}
    lines = ["# Made from the setting table by glasspattern.signatures.stub_text(); do not edit.",
             "from typing import Any, Callable, Iterable, Optional, Sequence, Union", "", "import numpy",
             "", "__version__: str", ""]
    for name in ("render", "pairs", "metadata", "check", "save", "audit_cues", "methods"):
        parameters = inspect.signature(with_signature(name)).parameters.values()
        lines.append(f"def {name}(")
        lines.append("    *,")
        lines += [f"    {parameter_text(p)}," for p in parameters]
        lines.append(f") -> {returns[name]}: ...")
        lines.append("")
    lines += [
        "def frame_seed(seed: int, frame: int) -> int: ...",
        "def last_seed() -> int: ...",
        "def psychopy_texture(picture: numpy.ndarray) -> numpy.ndarray: ...",
        "def expand_conditions(conditions: Union[dict[str, Any], Iterable[dict[str, Any]]])"
        " -> list[dict[str, Any]]: ...",
        "def write_set(folder: Any, conditions: Union[dict[str, Any], Iterable[dict[str, Any]]],"
        " seeds: Iterable[int], frames: int = 1, *, name: str = '{index:06d}.png',"
        " manifest: str = 'manifest.csv', shard: Optional[tuple[int, int]] = None,"
        " client: Any = None, skip_existing: bool = False,"
        " progress: Optional[Callable[[int, int], Any]] = None, jobs: Optional[int] = None)"
        " -> str: ...",
        "",
        "class GlassPatterns:",
        "    def __init__(self, conditions: Union[dict[str, Any], Iterable[dict[str, Any]]],"
        " seeds: Iterable[int], frames: int = 1,"
        " transform: Optional[Callable[[numpy.ndarray], Any]] = None,"
        " target_transform: Optional[Callable[[dict[str, Any]], Any]] = None) -> None: ...",
        "    def __len__(self) -> int: ...",
        "    def __getitem__(self, index: int) -> tuple[Any, Any]: ...",
        "    def key(self, index: int) -> tuple[dict[str, Any], int, int]: ...",
        "    def labels(self, index: int) -> dict[str, Any]: ...",
        "",
        "class WrittenSet:",
        "    manifest: str",
        "    folder: str",
        "    def __init__(self, path: Any,"
        " transform: Optional[Callable[[numpy.ndarray], Any]] = None,"
        " target_transform: Optional[Callable[[dict[str, Any]], Any]] = None,"
        " channels_first: bool = False) -> None: ...",
        "    def __len__(self) -> int: ...",
        "    def __getitem__(self, index: int) -> tuple[Any, Any]: ...",
        "    def row(self, index: int) -> dict[str, Any]: ...",
        "    def metadata(self, index: int) -> Optional[dict[str, Any]]: ...",
        "    def labels(self, index: int) -> dict[str, Any]: ...",
        ""]
    return "\n".join(lines)
