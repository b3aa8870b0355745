# The theme probe: prints the current GTK 3 theme's colours as one line of JSON, or fails with
# status 1 and one line on standard error. Run by the shell as `python3 -c <this text>`.
import sys


def echec(message):
    sys.stderr.write("sonde-fonds: " + message + "\n")
    sys.exit(1)


try:
    import gi
    gi.require_version("Gtk", "3.0")
    from gi.repository import Gtk
except Exception as e:
    echec("gi/GTK3 indisponible: " + repr(e))

try:
    reussi = Gtk.init_check([])
    if isinstance(reussi, tuple):
        reussi = reussi[0]
    if not reussi:
        echec("Gtk.init_check a echoue (pas d'affichage)")

    # An offscreen window gives a valid style context without showing anything.
    fenetre = Gtk.OffscreenWindow()
    fenetre.show()
    contexte = fenetre.get_style_context()

    def couleur(nom):
        trouvee, rgba = contexte.lookup_color(nom)
        if not trouvee:
            return None
        # round() takes a half to the even neighbour.
        return "#" + "".join("%02x" % int(round(c * 255)) for c in (rgba.red, rgba.green, rgba.blue))

    lecture = {}
    for cle, nom in (("bg", "theme_bg_color"), ("base", "theme_base_color"), ("fg", "theme_fg_color"),
                     ("selection", "theme_selected_bg_color"), ("selection_fg", "theme_selected_fg_color"),
                     ("border", "borders")):
        valeur = couleur(nom)
        if valeur is None:
            echec("couleur requise absente: " + nom)
        lecture[cle] = valeur
    for cle, nom in (("warning", "warning_color"), ("error", "error_color"), ("success", "success_color")):
        valeur = couleur(nom)
        if valeur is not None:
            lecture[cle] = valeur

    def lineaire(c):
        c = min(max(c, 0.0), 1.0)
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4

    fond = lecture["bg"]
    r, g, b = (int(fond[i:i + 2], 16) / 255 for i in (1, 3, 5))
    luminance = 0.2126 * lineaire(r) + 0.7152 * lineaire(g) + 0.0722 * lineaire(b)
    lecture["scheme"] = "dark" if luminance < 0.5 else "light"

    sys.stdout.write("{" + ",".join('"%s":"%s"' % (k, lecture[k]) for k in sorted(lecture)) + "}\n")
except SystemExit:
    raise
except Exception as e:
    echec(repr(e))
