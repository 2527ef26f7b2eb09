/* A sound card for tests: an ALSA control plugin with a stereo "Master" (0..100 with a switch)
 * and a stereo "PCM" (0..255). Its values live in a text file named by the "state" setting,
 * read when the control opens and rewritten on every write, so a test sees what the program
 * wrote through it.
 *   ctl_type.quorbeltest { lib "/path/libasound_module_ctl_quorbeltest.so" }
 *   ctl.!default { type quorbeltest state "/path/state" }
 */
#include <alsa/asoundlib.h>
#include <alsa/control_external.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Each constant is at once the index into the tables below and the key ALSA hands back to the
   callbacks, so names, maxima and the defaults in load_state must keep this order. */
enum { MASTER_VOLUME, MASTER_SWITCH, PCM_VOLUME, ELEMENT_COUNT };

/* ALSA's simple mixer builds its elements from these names: the shared "Master" prefix joins the
   volume and the switch into one element, so the spelling matters. */
static const char *const names[ELEMENT_COUNT] = {"Master Playback Volume", "Master Playback Switch",
                                                 "PCM Playback Volume"};
static const long maxima[ELEMENT_COUNT] = {100, 1, 255};

/* One open control. ALSA works with ext, and the callbacks get back to this struct through
   ext.private_data; values is indexed by element, then by channel. */
typedef struct {
    snd_ctl_ext_t ext;
    char *state;
    long values[ELEMENT_COUNT][2];
} test_ctl_t;

/* Puts the defaults in first, then replaces them only if all six numbers parse. Reading into v
   first means that a missing, empty or short file leaves the full defaults and not a mixture. */
static void load_state(test_ctl_t *c)
{
    static const long defaults[ELEMENT_COUNT][2] = {{80, 80}, {1, 1}, {200, 100}};
    memcpy(c->values, defaults, sizeof defaults);
    FILE *f = fopen(c->state, "r");
    if (!f)
        return;
    long v[ELEMENT_COUNT * 2];
    if (fscanf(f, "%ld %ld %ld %ld %ld %ld", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) == 6)
        memcpy(c->values, v, sizeof v);
    fclose(f);
}

static int save_state(test_ctl_t *c)
{
    FILE *f = fopen(c->state, "w");
    if (!f)
        return -errno;
    fprintf(f, "%ld %ld %ld %ld %ld %ld\n", c->values[0][0], c->values[0][1], c->values[1][0], c->values[1][1],
            c->values[2][0], c->values[2][1]);
    /* The text may still be in the stdio buffer, so a failed write, such as on a full disk, can
       first show up when fclose flushes it. */
    return fclose(f) == 0 ? 0 : -errno;
}

static void test_close(snd_ctl_ext_t *ext)
{
    test_ctl_t *c = ext->private_data;
    free(c->state);
    /* ext is a part of this block, so nothing may touch it after this call. */
    free(c);
}

static int test_elem_count(snd_ctl_ext_t *ext)
{
    (void)ext;
    return ELEMENT_COUNT;
}

static int test_elem_list(snd_ctl_ext_t *ext, unsigned int offset, snd_ctl_elem_id_t *id)
{
    (void)ext;
    if (offset >= ELEMENT_COUNT)
        return -EINVAL;
    snd_ctl_elem_id_set_interface(id, SND_CTL_ELEM_IFACE_MIXER);
    snd_ctl_elem_id_set_name(id, names[offset]);
    return 0;
}

/* Looks the element up by name alone and returns its enum value as the key, which the other
   callbacks then use as an index after a bounds check. */
static snd_ctl_ext_key_t test_find_elem(snd_ctl_ext_t *ext, const snd_ctl_elem_id_t *id)
{
    (void)ext;
    const char *name = snd_ctl_elem_id_get_name(id);
    for (int i = 0; i < ELEMENT_COUNT; ++i)
        if (strcmp(name, names[i]) == 0)
            return (snd_ctl_ext_key_t)i;
    return SND_CTL_EXT_KEY_NOT_FOUND;
}

static int test_get_attribute(snd_ctl_ext_t *ext, snd_ctl_ext_key_t key, int *type, unsigned int *acc,
                              unsigned int *count)
{
    (void)ext;
    if (key >= ELEMENT_COUNT)
        return -EINVAL;
    *type = key == MASTER_SWITCH ? SND_CTL_ELEM_TYPE_BOOLEAN : SND_CTL_ELEM_TYPE_INTEGER;
    *acc = SND_CTL_EXT_ACCESS_READWRITE;
    *count = 2;
    return 0;
}

static int test_get_integer_info(snd_ctl_ext_t *ext, snd_ctl_ext_key_t key, long *imin, long *imax, long *istep)
{
    (void)ext;
    if (key >= ELEMENT_COUNT)
        return -EINVAL;
    *imin = 0;
    *imax = maxima[key];
    *istep = 1;
    return 0;
}

static int test_read_integer(snd_ctl_ext_t *ext, snd_ctl_ext_key_t key, long *value)
{
    test_ctl_t *c = ext->private_data;
    if (key >= ELEMENT_COUNT)
        return -EINVAL;
    /* Answers from memory: a change made to the state file after the control was opened is not
       seen here. */
    value[0] = c->values[key][0];
    value[1] = c->values[key][1];
    return 0;
}

static int test_write_integer(snd_ctl_ext_t *ext, snd_ctl_ext_key_t key, long *value)
{
    test_ctl_t *c = ext->private_data;
    if (key >= ELEMENT_COUNT)
        return -EINVAL;
    /* Both channels are checked before either is stored, so a bad right value cannot leave the
       left one changed. For the switch the maximum is 1. */
    for (int ch = 0; ch < 2; ++ch)
        if (value[ch] < 0 || value[ch] > maxima[key])
            return -EINVAL;
    const int changed = c->values[key][0] != value[0] || c->values[key][1] != value[1];
    c->values[key][0] = value[0];
    c->values[key][1] = value[1];
    const int rc = save_state(c);
    /* ALSA expects 1 for a changed value, 0 for an unchanged one and a negative error code. The
       file is rewritten even when nothing changed. */
    return rc < 0 ? rc : changed;
}

static int test_read_event(snd_ctl_ext_t *ext, snd_ctl_elem_id_t *id, unsigned int *event_mask)
{
    (void)ext;
    (void)id;
    (void)event_mask;
    /* Tells ALSA that no event is waiting; this card does not announce changes. */
    return -EAGAIN;
}

/* ALSA passes boolean elements through the integer read and write callbacks too, so the Master
   switch needs none of its own. */
static const snd_ctl_ext_callback_t callbacks = {
    .close = test_close,
    .elem_count = test_elem_count,
    .elem_list = test_elem_list,
    .find_elem = test_find_elem,
    .get_attribute = test_get_attribute,
    .get_integer_info = test_get_integer_info,
    .read_integer = test_read_integer,
    .write_integer = test_write_integer,
    .read_event = test_read_event,
};

/* The macro declares the function ALSA calls to open the control, with the parameters handlep,
   name, root, conf and mode used below. */
SND_CTL_PLUGIN_DEFINE_FUNC(quorbeltest)
{
    (void)root;
    const char *state = NULL;
    snd_config_iterator_t i, next;
    snd_config_for_each(i, next, conf)
    {
        snd_config_t *n = snd_config_iterator_entry(i);
        const char *id;
        if (snd_config_get_id(n, &id) < 0)
            continue;
        /* General keys that a control definition may carry; they are not settings of this plugin. */
        if (strcmp(id, "comment") == 0 || strcmp(id, "type") == 0 || strcmp(id, "hint") == 0)
            continue;
        /* A "state" that is not a string fails this test and falls through to -EINVAL, like an
           unknown key. */
        if (strcmp(id, "state") == 0 && snd_config_get_string(n, &state) >= 0)
            continue;
        return -EINVAL;
    }
    if (!state)
        return -EINVAL;
    test_ctl_t *c = calloc(1, sizeof *c);
    if (!c)
        return -ENOMEM;
    /* The string belongs to the configuration tree, so the control keeps its own copy, which
       test_close frees. */
    c->state = strdup(state);
    load_state(c);
    c->ext.version = SND_CTL_EXT_VERSION;
    c->ext.card_idx = 0;
    /* calloc zeroed the struct, and copying at most size - 1 bytes leaves the final zero in place,
       so these names stay terminated. */
    strncpy(c->ext.id, "quorbeltest", sizeof c->ext.id - 1);
    strncpy(c->ext.driver, "quorbeltest", sizeof c->ext.driver - 1);
    strncpy(c->ext.name, "Quorbel test card", sizeof c->ext.name - 1);
    strncpy(c->ext.longname, "Quorbel test card", sizeof c->ext.longname - 1);
    strncpy(c->ext.mixername, "Quorbel test mixer", sizeof c->ext.mixername - 1);
    c->ext.callback = &callbacks;
    c->ext.private_data = c;
    const int err = snd_ctl_ext_create(&c->ext, name, mode);
    if (err < 0) {
        /* No control was created, so test_close will not run and the memory is freed here. After a
           success it belongs to the control until it is closed. */
        free(c->state);
        free(c);
        return err;
    }
    *handlep = c->ext.handle;
    return 0;
}

/* Exports the version symbol that ALSA looks for when it loads the plugin. */
SND_CTL_PLUGIN_SYMBOL(quorbeltest)
