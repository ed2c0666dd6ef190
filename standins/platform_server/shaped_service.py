"""Base of the stand-in services whose replies follow a named shape a test
picks (a good reply or one of the bad ones), and which keep every request."""


class ShapedService:
    KIND = "reply"

    def __init__(self, shapes, shape):
        self._shapes = shapes
        self.shape = None
        self.set_shape(shape)
        self.requests = []

    def set_shape(self, name):
        if name not in self._shapes:
            raise ValueError("unknown %s shape: %s" % (self.KIND, name))
        self.shape = name

    def record(self, request, **extra):
        entry = {"path": request.path, "headers": dict(request.headers),
                 "body": request.body.decode("utf-8", "replace")}
        entry.update(extra)
        self.requests.append(entry)
        return entry
