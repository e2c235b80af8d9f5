"""The cue audit as a user runs it: the same dict from Python as the renderer's JSON, nothing
flagged when a coherence is set against itself, and the cues it is there to find."""

import json
import os
import subprocess

import pytest

import glasspattern

ANNULUS = {"geometry": "subpixel", "aperture": 250, "inner": 40, "phi": 90}


def test_the_module_gives_the_renderers_audit(tmp_path):
    renderer = os.environ.get("GLASSRENDER")
    if not renderer:
        pytest.skip("GLASSRENDER names no renderer")
    out = tmp_path / "audit.json"
    table = subprocess.run([renderer, "--geometry", "subpixel", "--aperture", "250", "--inner",
                            "40", "--phi", "90", "--audit-cues", str(out), "--audit-seeds", "30"],
                           check=True, capture_output=True, text=True).stdout
    from_renderer = json.loads(out.read_text())
    from_module = glasspattern.audit_cues(seeds=30, **ANNULUS)
    names = lambda found: [s["name"] for s in found["statistics"]]
    assert names(from_renderer) == names(from_module)
    assert [s["auc"] for s in from_renderer["statistics"]] == \
        [s["auc"] for s in from_module["statistics"]]
    assert from_renderer["flagged"] == from_module["flagged"] != []
    # Hints name settings as each front end does.
    assert "--" in table and any("--" in s.get("hint", "") for s in from_renderer["statistics"])
    assert all("--" not in s.get("hint", "") for s in from_module["statistics"])


@pytest.mark.parametrize("coherence", [0, 60, 100])
def test_a_coherence_against_itself_flags_nothing(coherence):
    # Both sides draw the same coherence, with seeds of their own: what differs is chance alone.
    found = glasspattern.audit_cues(seeds=100, coherence=coherence, against=coherence,
                                    **ANNULUS)
    assert (found["coherence"], found["against"]) == (coherence, coherence)
    assert found["flagged"] == []
    assert max(abs(s["auc"] - 0.5) for s in found["statistics"]) <= found["null_bound"]


def test_cues_of_the_pattern_are_flagged_as_its_own_with_what_avoids_them():
    found = glasspattern.audit_cues(seeds=100, geometry="subpixel", phi=90)
    centre = [s for s in found["statistics"] if s["flagged"] and s["name"].startswith("centre")]
    assert centre and all(s["pattern_own"] for s in centre)
    assert "inner" in centre[0]["hint"]
    # An inner radius of the distance leaves the centre empty at every coherence.
    inner = glasspattern.audit_cues(seeds=100, geometry="subpixel", phi=90, aperture=1000,
                                    inner=10)
    assert not [n for n in inner["flagged"] if n.startswith("centre")]


def test_a_bad_request_names_its_keyword():
    with pytest.raises(ValueError, match="seeds"):
        glasspattern.audit_cues(seeds=3)
    with pytest.raises(ValueError, match="coherence"):
        glasspattern.audit_cues(coherence=101)
    with pytest.raises(TypeError, match="frame"):
        glasspattern.audit_cues(frame=2)
