"""The test helpers of tests/lib against what they stand for: replay.py reads
recordings as the game does and keeps golden frames as they must be kept;
picture.py takes the skin's geometry from the drivers and tells level 1's
label from other screens on the golden frames."""
import io
import os
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import picture  # noqa: E402
import replay  # noqa: E402

DATA = os.path.join(HERE, "..", "data")


def write(path, text, mode="w"):
    with open(path, mode) as f:
        f.write(text)


class Recordings(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def mark(self, text, mask=0x20000):
        path = os.path.join(self.dir, "r.replay")
        write(path, text, "wb")
        return replay.first_update_with(path, mask)

    def test_updates_are_counted_as_the_game_reads_them(self):
        cases = [
            ("repeats and mouse fields", b"frametime 0.03\n0 *5\n00000000 1 2 0 *3\n00020000 0 0 0\n", 9),
            ("Windows line ends", b"# rec\r\nframetime 0.0333\r\n00000000 0 0 0 *2\r\n00020000 0 0 0\r\n", 3),
            ("comments and blank lines", b"# a\n\n0 # idle\n  \n0x20000\n", 2),
            ("a line that does not parse is skipped", b"0\nzz *4\n0 1 2\n0 0 0 0 *x\n20000\n", 2),
            ("nothing after end", b"0 *4\nend\n20000\n", None),
            ("never pressed", b"0 *4\n100\n", None),
            ("another bit", b"0\n00020100\n", 2),
        ]
        for what, text, want in cases:
            with self.subTest(what):
                self.assertEqual(self.mark(text), want)


class GoldenFrames(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.ref = os.path.join(self.dir, "run.sha256")
        self.shots = os.path.join(self.dir, "shots")
        os.makedirs(self.shots)
        write(os.path.join(self.shots, "frame1.png"), "one")
        write(os.path.join(self.shots, "frame2.png"), "two")
        # The golden list with its PNGs, as an update writes them.
        write(self.ref, "frame1 0\nframe2 0\n")
        self.assertEqual(replay.check(self.ref, self.shots, update=True, out=io.StringIO()), 0)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def test_an_update_keeps_each_png_beside_its_line(self):
        self.assertEqual(replay.verify([self.ref], out=io.StringIO()), 0)
        self.assertEqual(replay.golden_frames(self.ref), [("frame1", replay.sha256(os.path.join(self.shots, "frame1.png"))),
                                                          ("frame2", replay.sha256(os.path.join(self.shots, "frame2.png")))])
        self.assertEqual(open(os.path.join(self.dir, "run", "frame2.png")).read(), "two")
        self.assertEqual(replay.check(self.ref, self.shots, out=io.StringIO()), 0)

    def test_a_frame_that_differs_is_written_beside_its_shot_and_both_are_named(self):
        write(os.path.join(self.shots, "frame2.png"), "changed")
        out = io.StringIO()
        self.assertEqual(replay.check(self.ref, self.shots, out=out), 1)
        actual = os.path.join(self.shots, "frame2.actual.png")
        self.assertEqual(open(actual).read(), "changed")
        self.assertIn(os.path.join(self.dir, "run", "frame2.png"), out.getvalue())
        self.assertIn(actual, out.getvalue())

    def test_faults_of_the_shots_and_of_the_golden_folder(self):
        os.remove(os.path.join(self.shots, "frame1.png"))
        out = io.StringIO()
        self.assertEqual(replay.check(self.ref, self.shots, update=True, out=out), 1)
        self.assertIn("no screenshot frame1", out.getvalue())
        write(os.path.join(self.dir, "run", "frame1.png"), "damaged")
        write(os.path.join(self.dir, "run", "frame9.png"), "left over")
        os.remove(os.path.join(self.dir, "run", "frame2.png"))
        out = io.StringIO()
        self.assertEqual(replay.verify([self.ref], out=out), 3)
        self.assertIn("frame1.png does not hash", out.getvalue())
        self.assertIn("lacks its golden PNG", out.getvalue())
        self.assertIn("frame9.png is in no line", out.getvalue())


class Pictures(unittest.TestCase):
    def test_the_skin_geometry_is_the_drivers(self):
        self.assertEqual((picture.SW, picture.SH), (320, 240))
        self.assertLess(picture.X1, picture.CLIENT_W)
        self.assertLess(picture.Y1, picture.CLIENT_H)

    def test_the_label_of_level_1_is_told_from_other_screens(self):
        label = picture.read_rgb(os.path.join(HERE, "..", "..", "docs", "screenshots", "level1.png"))
        cases = [
            ("level 1 being played", "level1/frame271.png", True),
            ("the title screen", "level1/frame197.png", False),
            ("level 2 being played", "level2/frame246.png", False),
        ]
        for what, frame, want in cases:
            with self.subTest(what):
                shown, why = picture.shows_label(picture.read_rgb(os.path.join(DATA, frame)), label)
                self.assertEqual(shown, want, why)


if __name__ == "__main__":
    unittest.main()
