"""Pictures with labels for training: a sequence that draws item i the same way everywhere."""

import itertools
import operator

from glasspattern import _engine


MOST_CONDITIONS = 10000  # as many combinations as the renderer's lists may make


def _whole(name, value):
    """A whole number that is not a bool (True is no seed or count)."""
    if isinstance(value, bool) or type(value).__name__ == "bool_":
        raise TypeError(f"{name} takes a whole number, not bool")
    return operator.index(value)


def expand_conditions(conditions):
    """A list of settings dicts: a list is taken as it is, a dict of lists is expanded to every
    combination of its values (a value that is not a list or tuple stands alone) in the order
    the renderer combines its lists: the setting table's, the last setting changing fastest. At most
    10,000, counted before any is made; a condition names no seed or frame."""
    if isinstance(conditions, dict):
        # In the table's order, the last setting changing fastest, as the renderer combines its
        # lists; keywords beside the table's settings (the display, the mask) after them.
        order = {row["name"]: place for place, row in enumerate(_engine.setting_rows())}
        names = sorted(conditions, key=lambda name: order.get(name, len(order)))
        values = [conditions[name] if isinstance(conditions[name], (list, tuple, range))
                  else [conditions[name]] for name in names]
        count = 1
        for listed in values:
            count *= len(listed)
            if count > MOST_CONDITIONS:
                raise ValueError(f"conditions make more than {MOST_CONDITIONS} combinations")
        expanded = [dict(zip(names, combination)) for combination in itertools.product(*values)]
    else:
        expanded = [dict(condition) for condition in conditions]
        if len(expanded) > MOST_CONDITIONS:
            raise ValueError(f"conditions holds more than {MOST_CONDITIONS} settings")
    if not expanded:
        raise ValueError("conditions holds no settings")
    for condition in expanded:
        for name in ("seed", "frame"):
            if name in condition:
                raise TypeError(f"a condition takes no {name}: give {name}s to the set, which "
                                "draws each of them")
    return expanded


class GlassPatterns:
    """A map-style data set of Glass patterns, as torchvision's are: item i is (picture, labels).

    Items run over the seeds, then the conditions, then the frames, as write_set and the
    renderer write them, so item i is the same in every process and on every machine and is
    drawing i of the set write_set writes for the same arguments; the labels hold the condition's settings, the seed and
    the frame, in types a DataLoader's default collate stacks (a seed of 2**63 or more as the
    int64 of the same 64 bits: `seed % 2**64` gives it back). `transform`, if given, is applied
    to each picture (a uint8 array), `target_transform` to each item's labels. `key(i)` and
    `labels(i)` tell what item i is without drawing it. Drawing releases the interpreter lock, so
    a DataLoader's workers draw side by side.
    """

    def __init__(self, conditions, seeds, frames=1, transform=None, target_transform=None):
        self.conditions = expand_conditions(conditions)
        self.seeds = [_whole("seeds", seed) for seed in seeds]
        self.frames = _whole("frames", frames)
        if not self.seeds:
            raise ValueError("seeds holds no seed")
        if self.frames < 1:
            raise ValueError(f"frames must be 1 or more, not {self.frames}")
        for condition in self.conditions:  # refused here rather than in a worker
            _engine.check(**condition, seed=self.seeds[0])
        for seed in self.seeds:
            _engine.check(width=1, height=1, seed=seed)
        self.transform = transform
        self.target_transform = target_transform
        self._items = range(len(self.conditions) * len(self.seeds) * self.frames)

    def __len__(self):
        return len(self._items)

    def __repr__(self):
        varying = [name for name in dict.fromkeys(k for c in self.conditions for k in c)
                   if len({repr(c.get(name)) for c in self.conditions}) > 1]
        parts = (f"{len(self.conditions)} condition{'s' * (len(self.conditions) != 1)} x "
                 f"{len(self.seeds)} seed{'s' * (len(self.seeds) != 1)} x "
                 f"{self.frames} frame{'s' * (self.frames != 1)}")
        shown = f", {len(self)} of them" if len(self) != len(self.conditions) * len(
            self.seeds) * self.frames else ""
        return (f"GlassPatterns({parts} = {len(self.conditions) * len(self.seeds) * self.frames}"
                f" pictures{shown}" + (f"; varying {', '.join(varying)}" if varying else "") +
                ")")

    def _item(self, index):
        index = operator.index(index)
        if not -len(self) <= index < len(self):
            raise IndexError(f"index {index} is out of range for {len(self)} pictures")
        return self._items[index]

    def key(self, index):
        """(condition, seed, frame) of item `index` of this sequence, without drawing it."""
        combination, frame = divmod(self._item(index), self.frames)
        seed, condition = divmod(combination, len(self.conditions))
        return self.conditions[condition], self.seeds[seed], frame

    def labels(self, index):
        """The labels of item `index`, without drawing it (before target_transform)."""
        condition, seed, frame = self.key(index)
        stackable = seed - (1 << 64) if seed >= 1 << 63 else seed
        return {**condition, "seed": stackable, "frame": frame}

    def __getitem__(self, index):
        if isinstance(index, slice):
            part = object.__new__(GlassPatterns)
            part.__dict__.update(self.__dict__)
            part._items = self._items[index]
            return part
        condition, seed, frame = self.key(index)
        picture = _engine.render(**condition, seed=seed, frame=frame)
        if self.transform is not None:
            picture = self.transform(picture)
        labels = self.labels(index)
        if self.target_transform is not None:
            labels = self.target_transform(labels)
        return picture, labels
