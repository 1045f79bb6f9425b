/*
 * Fills an embedded database with a made-up university for demonstration, driven by options.scale,
 * options.today and options.password. fillDemoUniversity runs a Generator inside one transaction.
 * referenceData writes the shared lookup tables once; then branch repeats the base university once
 * per scale step, with faculty, speciality, department and teacher ids offset by the branch index.
 * Each branch writes people, groups, curricula with their load, electives with streams and
 * registrations, grades, filling periods, staff and extra load; only the first branch adds sign-in
 * users. Every date is placed relative to options.today, and run returns the users and the row
 * counts of the main tables.
 */
#include "demo_university.h"

#include "data/database_error.h"
#include "data/embedded/embedded_backend.h"
#include "sign_in_users.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QRandomGenerator>
#include <QSet>
#include <QVariantList>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// The base university: four faculties of two specialities each and six departments that teach
// them. Every branch of a larger demo repeats it.

enum Exam { Examination = 1, CreditTest = 2, GradedCreditTest = 3, CourseWork = 4 };
// The values of Exam, Form and ActivityKind are also the ids that referenceData writes to
// examination, f_educ and vid_zaniatiy, so rows store them directly.
enum Form { FullTime = 1, Extramural = 2, PartTime = 3 };
// Practice only chooses which hour columns a department's lines fill; it is never written itself.
enum Practice { Practicals, Labs, Seminars };
enum ActivityKind { Lectures = 1, LabWork = 2, PracticalWork = 3, SeminarWork = 4 };

// form is a Form value, and groups is how many groups each intake of the speciality gets.
struct SpecialityDef
{
    const char* name;
    const char* abbreviation;
    int form;
    int groups; // groups per intake
};

struct FacultyDef
{
    const char* name;
    std::array<SpecialityDef, 2> specialities;
};

// A speciality's index is faculty * 2 plus its position, which is why index 6 is Лингвистика and 7
// is История. speciality(s) reads it back.
const std::array<FacultyDef, 4> kFaculties = {{
    {"Факультет информационных технологий",
     {{{"Прикладная информатика", "ПИ", FullTime, 4}, {"Информационные системы и технологии", "ИСТ", FullTime, 3}}}},
    {"Экономический факультет", {{{"Экономика", "ЭК", FullTime, 3}, {"Менеджмент", "МН", Extramural, 2}}}},
    {"Инженерный факультет",
     {{{"Электроэнергетика и электротехника", "ЭЭ", FullTime, 2}, {"Машиностроение", "МШ", PartTime, 1}}}},
    {"Гуманитарный факультет", {{{"Лингвистика", "ЛГ", FullTime, 2}, {"История", "ИС", FullTime, 1}}}},
}};
constexpr int kSpecialities = 8; // faculty * 2 + its speciality
// Indexes worked out by that rule; they let the humanities specialities keep some departments for
// longer.
constexpr int kLinguistics = 6;
constexpr int kHistory = 7;

struct DepartmentDef
{
    const char* name;
    Practice practice;
    std::array<const char*, 6> disciplines;
    std::array<const char*, 4> electives;
};

// Department d owns disciplines d*10+1 to d*10+6 and electives d*10+7 to d*10+10 (see
// disciplineId).
const std::array<DepartmentDef, 6> kDepartments = {{
    {"Кафедра высшей математики",
     Practicals,
     {"Математический анализ", "Линейная алгебра и аналитическая геометрия", "Дискретная математика",
      "Теория вероятностей и математическая статистика", "Численные методы", "Дифференциальные уравнения"},
     {"Математические методы в экономике", "Теория игр", "Основы криптографии", "Математическое моделирование"}},
    {"Кафедра информатики и программирования",
     Labs,
     {"Информатика", "Программирование", "Базы данных", "Операционные системы", "Компьютерные сети", "Веб-технологии"},
     {"Разработка мобильных приложений", "Машинное обучение", "Программирование на Python",
      "Информационная безопасность"}},
    {"Кафедра экономики и менеджмента",
     Practicals,
     {"Экономическая теория", "Менеджмент", "Маркетинг", "Бухгалтерский учёт", "Финансы", "Статистика"},
     {"Основы предпринимательства", "Управление проектами", "Цифровая экономика", "Финансовая грамотность"}},
    {"Кафедра истории и философии",
     Seminars,
     {"История России", "Философия", "Социология", "Политология", "Культурология", "Этика"},
     {"История религий", "Логика", "Психология общения", "История науки и техники"}},
    {"Кафедра иностранных языков",
     Practicals,
     {"Иностранный язык", "Деловой иностранный язык", "Профессиональный иностранный язык",
      "Русский язык и культура речи", "Практическая грамматика", "Теория перевода"},
     {"Второй иностранный язык (немецкий)", "Английский язык для IT", "Деловая переписка",
      "Межкультурная коммуникация"}},
    {"Кафедра физики и инженерной графики",
     Labs,
     {"Физика", "Инженерная графика", "Электротехника", "Теоретическая механика", "Материаловедение",
      "Метрология и стандартизация"},
     {"Основы робототехники", "3D-моделирование", "Альтернативная энергетика", "Нанотехнологии"}},
}};
// Indexes into kDepartments. kHumanities is the history and philosophy department.
constexpr int kMathematics = 0;
constexpr int kInformatics = 1;
constexpr int kEconomics = 2;
constexpr int kHumanities = 3;
constexpr int kLanguages = 4;
// Teacher t of a department holds position kPositionOfTeacher[t]. Teachers 0–3 lecture and 4–7 run
// practice.
constexpr int kTeachersPerDepartment = 8;
// Elective e is offered in semester kElectiveSemesters[e], which falls in courses 2 and 3.
constexpr int kElectiveSemesters[4] = {3, 4, 5, 6};

// The departments that teach each speciality; the first two are its core and teach two
// disciplines a semester.
const std::array<std::vector<int>, kSpecialities> kTaught = {{
    {1, 0, 4, 3, 5, 2},
    {1, 0, 4, 3, 5},
    {2, 0, 4, 3, 1},
    {2, 4, 3, 0},
    {5, 0, 4, 3, 1},
    {5, 0, 4, 3},
    {4, 3, 1, 2},
    {3, 4, 2, 1},
}};

// Departments whose filling period is open now (the others' has ended).
bool fillingOpen(int department)
{
    // True for departments 0 to 2: mathematics, informatics and economics.
    return department <= kEconomics;
}

// Positions: the head, a professor, two associate professors, two senior lecturers, a
// lecturer and an assistant in every department.
const int kPositionOfTeacher[kTeachersPerDepartment] = {1, 2, 3, 3, 4, 4, 5, 6};

// A female surname is formed by appending 'а' to one of these.
const char* const kSurnames[] = {
    "Иванов",    "Петров",     "Смирнов",   "Кузнецов",    "Попов",      "Васильев",  "Соколов",  "Михайлов",
    "Новиков",   "Фёдоров",    "Морозов",   "Волков",      "Алексеев",   "Лебедев",   "Семёнов",  "Егоров",
    "Павлов",    "Козлов",     "Степанов",  "Николаев",    "Орлов",      "Андреев",   "Макаров",  "Никитин",
    "Захаров",   "Зайцев",     "Соловьёв",  "Борисов",     "Яковлев",    "Григорьев", "Романов",  "Воробьёв",
    "Сергеев",   "Кузьмин",    "Фролов",    "Александров", "Дмитриев",   "Королёв",   "Гусев",    "Киселёв",
    "Ильин",     "Максимов",   "Поляков",   "Сорокин",     "Виноградов", "Ковалёв",   "Белов",    "Медведев",
    "Антонов",   "Тарасов",    "Жуков",     "Баранов",     "Филиппов",   "Комаров",   "Давыдов",  "Беляев",
    "Герасимов", "Богданов",   "Осипов",    "Сидоров",     "Матвеев",    "Титов",     "Марков",   "Миронов",
    "Крылов",    "Куликов",    "Карпов",    "Власов",      "Мельников",  "Денисов",   "Гаврилов", "Тихонов",
    "Казаков",   "Афанасьев",  "Данилов",   "Савельев",    "Тимофеев",   "Фомин",     "Чернов",   "Абрамов",
    "Мартынов",  "Ефимов",     "Федотов",   "Щербаков",    "Назаров",    "Калинин",   "Исаев",    "Быков",
    "Маслов",    "Родионов",   "Коновалов", "Лазарев",     "Воронин",    "Климов",    "Филатов",  "Голубев",
    "Кудрявцев", "Прохоров",   "Наумов",    "Потапов",     "Журавлёв",   "Трофимов",  "Леонов",   "Соболев",
    "Ермаков",   "Колесников", "Гончаров",  "Емельянов",   "Никифоров",  "Грачёв",    "Котов",    "Гришин",
    "Ефремов",   "Архипов",    "Громов",    "Кириллов",    "Малышев",    "Панов",     "Моисеев",  "Румянцев",
    "Акимов",    "Кондратьев", "Бирюков",   "Горбунов",    "Анисимов",   "Ерёмин",    "Галкин",   "Лукьянов",
};
const char* const kMaleNames[] = {
    "Александр", "Алексей",  "Андрей",     "Антон",   "Артём",     "Борис",   "Вадим",  "Валерий", "Василий",
    "Виктор",    "Владимир", "Геннадий",   "Георгий", "Дмитрий",   "Евгений", "Егор",   "Иван",    "Игорь",
    "Илья",      "Кирилл",   "Константин", "Леонид",  "Максим",    "Михаил",  "Никита", "Николай", "Олег",
    "Павел",     "Пётр",     "Роман",      "Сергей",  "Станислав", "Степан",  "Юрий",   "Ярослав",
};
const char* const kFemaleNames[] = {
    "Александра", "Алёна",  "Алина",   "Анастасия", "Анна",  "Валентина", "Вера",
    "Виктория",   "Галина", "Дарья",   "Екатерина", "Елена", "Елизавета", "Ирина",
    "Ксения",     "Лариса", "Людмила", "Марина",    "Мария", "Наталья",   "Надежда",
    "Нина",       "Ольга",  "Полина",  "Светлана",  "Софья", "Татьяна",   "Юлия",
};
// Patronymics, male and female forms.
const char* const kPatronymics[][2] = {
    {"Александрович", "Александровна"}, {"Алексеевич", "Алексеевна"}, {"Андреевич", "Андреевна"},
    {"Борисович", "Борисовна"},         {"Викторович", "Викторовна"}, {"Владимирович", "Владимировна"},
    {"Геннадьевич", "Геннадьевна"},     {"Дмитриевич", "Дмитриевна"}, {"Евгеньевич", "Евгеньевна"},
    {"Иванович", "Ивановна"},           {"Игоревич", "Игоревна"},     {"Константинович", "Константиновна"},
    {"Михайлович", "Михайловна"},       {"Николаевич", "Николаевна"}, {"Олегович", "Олеговна"},
    {"Павлович", "Павловна"},           {"Петрович", "Петровна"},     {"Романович", "Романовна"},
    {"Сергеевич", "Сергеевна"},         {"Юрьевич", "Юрьевна"},       {"Васильевич", "Васильевна"},
    {"Анатольевич", "Анатольевна"},     {"Валерьевич", "Валерьевна"}, {"Леонидович", "Леонидовна"},
    {"Степанович", "Степановна"},
};
const char* const kAdditionalWork[] = {
    "Руководство научным кружком", "Подготовка студентов к олимпиаде", "Профориентационная работа",
    "Работа в приёмной комиссии",  "Кураторство учебной группы",       "Разработка учебно-методического комплекса",
};

// The element count of a built-in array, as an int for QRandomGenerator::bounded.
template <typename T, std::size_t N> constexpr int countOf(const T (&)[N])
{
    return int(N);
}

// Every literal in this file is UTF-8, so names are converted through here.
QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The short form the schema derives in t_fio.t_fio: "Фамилия И.О.".
QString shortName(const QString& surname, const QString& name, const QString& patronymic)
{
    // Takes the first UTF-16 unit of the name and of the patronymic: Орлов, Игорь, Олегович give
    // "Орлов И.О.".
    return surname + QLatin1Char(' ') + name.left(1) + QLatin1Char('.') + patronymic.left(1) + QLatin1Char('.');
}

// A prepared insert into one table.
class Insert
{
public:
    // The table and each column are bracketed, so a name such as group is taken literally. The SQL
    // has one ? per column, and each call must pass its values in the same order and number.
    Insert(EmbeddedBackend& owner, const char* table, const QStringList& columns) : m_owner(owner)
    {
        QStringList names;
        QStringList marks;
        for (const QString& column : columns) {
            names << QLatin1Char('[') + column + QLatin1Char(']');
            marks << QStringLiteral("?");
        }
        m_sql =
            QStringLiteral("INSERT INTO [%1] (%2) VALUES (%3)")
                .arg(QString::fromLatin1(table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    }
    // Runs the prepared text with the given parameters; a kNull value goes in as NULL.
    void operator()(const QVariantList& values) { m_owner.executeWithParameters(m_sql, values); }

private:
    EmbeddedBackend& m_owner;
    QString m_sql;
};

// A default QVariant, passed wherever a column is to stay NULL.
const QVariant kNull;

// Zero or negative hours become NULL, so an unused kind of hours is left empty rather than set to
// 0.
QVariant hours(double value)
{
    return value > 0 ? QVariant(value) : kNull;
}

// The kinds of hours of a load row (PLAM) or credit load row (PLAMkrdt) that the demo fills
// in; the other kinds stay NULL, as does a kind of 0 hours.
struct Hours
{
    double lectures = 0;      // n_lk
    double labs = 0;          // n_lb
    double practicals = 0;    // n_pr
    double seminars = 0;      // n_sem
    double courseWork = 0;    // manual_kp
    double examination = 0;   // prov_reyt
    double courseReview = 0;  // recenth_kr
    double consultations = 0; // groupKonsult
    double independent = 0;   // srsPriemKontrol
    double online = 0;        // online
    double interactive = 0;   // interactive

    // values() must list the fields in this same order, because the two are concatenated into one
    // Insert's columns and one call's values.
    static QStringList columns()
    {
        return {QStringLiteral("n_lk"),       QStringLiteral("n_lb"),         QStringLiteral("n_pr"),
                QStringLiteral("n_sem"),      QStringLiteral("manual_kp"),    QStringLiteral("prov_reyt"),
                QStringLiteral("recenth_kr"), QStringLiteral("groupKonsult"), QStringLiteral("srsPriemKontrol"),
                QStringLiteral("online"),     QStringLiteral("interactive")};
    }
    // Every kind goes through hours(), so any field left at 0 is written as NULL.
    QVariantList values() const
    {
        return {hours(lectures),    hours(labs),        hours(practicals),   hours(seminars),
                hours(courseWork),  hours(examination), hours(courseReview), hours(consultations),
                hours(independent), hours(online),      hours(interactive)};
    }
};

// Writes the whole demo. run is the only entry point, and the Inserts it uses are prepared in the
// constructor.
class Generator
{
public:
    Generator(EmbeddedBackend& owner, const DemoOptions& options);
    DemoSummary run();

private:
    // Where a half-year stands relative to options.today. Only year 1 can be Current.
    enum class Period { Past, Current, Future };

    struct Student
    {
        qint64 id;
        // contract decides the student's bk row: 2 for contract, 1 for budget.
        bool contract;
    };
    struct Group
    {
        qint64 id;
        int number;
        std::vector<Student> students;
    };
    struct Stream
    {
        qint64 id;
        qint64 teacher;
        int subgroup;
        // A stream with keepEmpty is never offered in registrations, so it stays without students.
        bool keepEmpty;
        // Counts students placed in the stream so far; only the first two placed are graded.
        int registered = 0;
    };
    // An elective discipline of a department offered in one semester to the specialities of one
    // form of education, with the streams of its teachers.
    struct Offer
    {
        qint64 discipline;
        int exam;
        int credits;
        int semester;
        QList<int> specialities;
        std::vector<Stream> streams;
    };
    // Branch 0 is the main campus with an empty suffix; later branches append " (филиал N)" to
    // names.
    struct Branch
    {
        int index;
        QString suffix;
        // groups[speciality][intake]; intake i started in academic year startYear(0) - 3 + i.
        std::array<std::array<std::vector<Group>, 6>, kSpecialities> groups;
        // Short names by teacher id, used for the users' summary.
        QHash<qint64, QString> teacherNames;
    };

    // Year 0 is the last academic year, 1 the current one and 2 the next. If today is in March of
    // year Y, m_currentStart is Y - 1 and startYear gives Y - 2, Y - 1 and Y.
    int startYear(int year) const { return m_currentStart - 1 + year; }
    // Academic-year ids 1 to 3, as written by referenceData.
    static qint64 yearId(int year) { return year + 1; }
    Period period(int year, int halfYear) const;
    QDateTime stamp(int year, int offset) const;
    // Ids repeat the base numbering per branch: faculty 2 of branch 1 is 1 * 4 + 2 + 1 = 7.
    qint64 facultyId(const Branch& b, int faculty) const { return qint64(b.index) * 4 + faculty + 1; }
    qint64 specialityId(const Branch& b, int speciality) const
    {
        return qint64(b.index) * kSpecialities + speciality + 1;
    }
    qint64 departmentId(const Branch& b, int department) const { return qint64(b.index) * 6 + department + 1; }
    // Teacher 0 of department 1 in branch 0 is (0 * 6 + 1) * 8 + 0 + 1 = 9. Each branch takes 48
    // teacher ids.
    qint64 teacherId(const Branch& b, int department, int teacher) const
    {
        return (qint64(b.index) * 6 + department) * kTeachersPerDepartment + teacher + 1;
    }
    // Disciplines are shared by all branches, so no branch is involved here.
    static qint64 disciplineId(int department, int index) { return department * 10 + index + 1; }
    static const SpecialityDef& speciality(int s) { return kFaculties[s / 2].specialities[s % 2]; }
    // The intake that is in the given course in the given academic year.
    static int intakeOf(int year, int course) { return year + 4 - course; }

    void referenceData();
    void branch(int index);
    void people(Branch& b);
    void groups(Branch& b);
    void fixedCurricula(Branch& b, int year);
    void electives(Branch& b, int year);
    void registrations(Branch& b, int year, std::vector<Offer>& offers);
    void fillingPeriods(Branch& b);
    void staff(Branch& b);
    void additionalLoad(Branch& b);
    void users(const Branch& b);
    void grade(qint64 student, qint64 group, int year, int semester, qint64 discipline, int exam, int credits,
               qint64 teacher);
    void addLoad(qint64 line, const QVariant& teacher, qint64 group, const Hours& hours, const QVariant& gradingScale,
                 bool gradeSheet, int year, int offset);

    EmbeddedBackend& m_owner;
    DemoOptions m_options;
    QRandomGenerator m_random;
    int m_currentStart;
    int m_currentHalfYear;
    DemoSummary m_summary;

    // These id counters continue across branches, so group, student, line and stream ids never
    // repeat.
    qint64 m_groupId = 0;
    qint64 m_studentId = 0;
    qint64 m_lineId = 0;
    qint64 m_streamId = 0;
    // Counters that pick the variations of the data, restarted in every branch so that the
    // branches are alike.
    qint64 m_branchLines = 0;
    // Numbers the branch's load rows; addLoad derives plan/fact and the hour type from it.
    qint64 m_loadRows = 0;
    // year is at most 2, so teacher * 10 + year is unique for each teacher and year.
    QHash<qint64, int> m_lastSubgroup; // teacher * 10 + year -> the teacher's highest stream number

    // Prepared once here. Each call must pass its values in the column order given in the
    // constructor.
    Insert m_faculty, m_speciality, m_department, m_teacherName, m_teacher, m_group, m_groupYear, m_plannedStudents,
        m_student, m_line, m_load, m_creditLoad, m_streamStudents, m_registration, m_grade, m_permission, m_staff,
        m_additional;
};

// The academic year starts in September, so January to August belong to the year that began the
// previous September. Half-year 1 runs from September to January and half-year 2 from February to
// August. branch reseeds the generator anyway.
Generator::Generator(EmbeddedBackend& owner, const DemoOptions& options)
    : m_owner(owner), m_options(options), m_random(20240901u),
      m_currentStart(options.today.month() >= 9 ? options.today.year() : options.today.year() - 1),
      m_currentHalfYear(options.today.month() >= 9 || options.today.month() == 1 ? 1 : 2),
      m_faculty(owner, "faculty", {"id_faculty", "faculty"}),
      m_speciality(owner, "specialityV", {"id_speciality", "speciality", "p108"}),
      m_department(owner, "Kafedra", {"id_kafedra", "f1"}),
      m_teacherName(owner, "t_fio", {"id_teacher", "fam", "nam", "otch"}),
      m_teacher(owner, "ZELTeacher", {"id_teacher", "id_kafedra", "id_zel_login"}),
      m_group(owner, "group", {"id_group", "p20", "id_speciality", "id_sub_group_int"}),
      m_groupYear(owner, "g_r_y", {"id_group", "id_a_year", "id_rate"}),
      m_plannedStudents(owner, "PLAM_gr_kolst", {"id_group", "id_rate", "kol_b", "kol_k"}),
      m_student(owner, "student", {"id_student", "fio", "id_group", "id_bk", "is_active"}),
      m_line(owner, "educ_sh",
             {"id_educ_sh", "id_a_year", "id_kafedra", "id_semester", "id_speciality", "id_faculty", "id_discipline",
              "id_examination", "Krdt", "isSelect", "p51", "p52", "p53", "seminar", "srs", "rzr", "ind_z", "p54"}),
      m_load(
          owner, "PLAM",
          QStringList{"id_educ_sh", "id_teacher", "id_group"} + Hours::columns() +
              QStringList{"isKPV", "id_type_chasov", "plan_fakt", "id_ebe_var", "Vedomost", "ZEL_user", "ZEL_update"}),
      m_creditLoad(owner, "PLAMkrdt",
                   QStringList{"id_plamKrdt", "id_a_year", "id_kafedra", "id_teacher", "id_discipline", "id_semester",
                               "subgroup"} +
                       Hours::columns() +
                       QStringList{"ZEL_user", "ZEL_update", "id_type_chasov", "id_examination", "id_w_s", "plan_fakt",
                                   "id_o_z", "id_vid_zaniatiy", "id_f_educ", "kredit", "dop_potokname", "Vedomost"}),
      m_streamStudents(owner, "PLAM_krdt_kolst",
                       {"id_plamkrdt", "id_faculty", "kol_b", "kol_k", "id_a_year", "id_kafedra", "id_teacher",
                        "id_discipline", "subgroup", "id_examination", "id_w_s", "id_vid_zaniatiy"}),
      m_registration(owner, "DisciplineForStudent",
                     {"id_student", "id_discipline", "id_teacher", "id_examination", "kredit", "subgroup",
                      "id_ins_year", "id_ins_semester", "ins_date"}),
      m_grade(owner, "ocenka",
              {"id_student", "id_group", "id_a_year", "id_semester", "id_discipline", "id_examination", "kredit",
               "id_teacher", "ocenka", "date_ocenka"}),
      m_permission(owner, "plamPermiss", {"id_a_year", "id_ws", "id_kafedra", "begDate", "endDate"}),
      m_staff(owner, "PLAM_pps",
              {"id_a_year", "id_kafedra", "id_teacher", "id_plam_doljnost", "id_f_educ", "skor_stavka", "id_kassa"}),
      m_additional(owner, "PLAMDop",
                   {"id_a_year", "id_ws", "id_kassa", "id_kafedra", "id_teacher", "hour", "forWhat", "id_bk",
                    "id_type_chasov", "plan_fakt"})
{
}

// Years other than 1 are entirely past or entirely future. Within year 1 the half-year is compared
// with m_currentHalfYear; for example, half-year 1 while half-year 2 is current is Past.
Generator::Period Generator::period(int year, int halfYear) const
{
    if (year < 1)
        return Period::Past;
    if (year > 1)
        return Period::Future;
    if (halfYear == m_currentHalfYear)
        return Period::Current;
    return halfYear < m_currentHalfYear ? Period::Past : Period::Future;
}

// When a row of the year was last written: in the summer before the year (plans), but never
// later than yesterday.
QDateTime Generator::stamp(int year, int offset) const
{
    // Offset 100 gives June 1 plus 10 days, at 13:40 (9 + 100 % 8 = 13, 700 % 60 = 40). If that
    // day is not before today, it becomes yesterday minus offset % 5 days.
    QDate day = QDate(startYear(year), 6, 1).addDays(offset % 90);
    if (day >= m_options.today)
        day = m_options.today.addDays(-1 - offset % 5);
    return QDateTime(day, QTime(9 + offset % 8, (offset * 7) % 60));
}

DemoSummary Generator::run()
{
    // Checked before any row is written.
    if (m_options.scale < 1)
        throw DatabaseError(QStringLiteral("The scale of the demo university must be 1 or more."));
    referenceData();
    for (int index = 0; index < m_options.scale; ++index)
        branch(index);

    // The tables whose row counts the summary reports, in this order.
    static const char* const tables[] = {"Kafedra",  "t_fio",           "group",
                                         "student",  "educ_sh",         "PLAM",
                                         "PLAMkrdt", "PLAM_krdt_kolst", "DisciplineForStudent",
                                         "ocenka",   "plamPermiss",     "PLAM_pps",
                                         "PLAMDop",  "zel_login"};
    for (const char* table : tables) {
        // The brackets keep names such as group literal.
        const ResultSet result = m_owner.execute(QStringLiteral("SELECT COUNT(*) FROM [%1]").arg(QLatin1String(table)));
        m_summary.counts.append({QString::fromLatin1(table), result.at(0, 0).toLongLong()});
    }
    return m_summary;
}

// Writes the tables shared by every branch: years, half-years, semesters, forms, exam kinds,
// payers, hour types and other lookups.
void Generator::referenceData()
{
    Insert year(m_owner, "a_year", {"id_a_year", "p32", "sh_year", "u_god", "begDate", "endDate"});
    // Years 0 to 2, each running from 1 September to 31 August of the next calendar year.
    for (int y = 0; y < 3; ++y)
        year({yearId(y), QStringLiteral("%1-%2").arg(startYear(y)).arg(startYear(y) + 1), startYear(y),
              startYear(y) + 1, QDate(startYear(y), 9, 1), QDate(startYear(y) + 1, 8, 31)});

    Insert halfYear(m_owner, "w_s", {"id_w_s", "p42", "ws_sort", "beg_month", "end_month"});
    halfYear({1, text("Первое полугодие"), 1, 9, 1});
    halfYear({2, text("Второе полугодие"), 2, 2, 8});

    Insert semester(m_owner, "semester", {"id_semester", "p43", "id_w_s", "id_rate"});
    // Odd semesters fall in half-year 1. id_rate is the course, (s + 1) / 2, so semester 5 is
    // course 3.
    for (int s = 1; s <= 8; ++s)
        semester({s, QStringLiteral("%1 семестр").arg(s), s % 2 == 1 ? 1 : 2, (s + 1) / 2});

    Insert form(m_owner, "f_educ", {"id_f_educ", "p108", "id_o_z"});
    form({FullTime, text("очная"), 1});
    form({Extramural, text("заочная"), 2});
    form({PartTime, text("очно-заочная"), 3});

    Insert exam(m_owner, "examination", {"id_examination", "examination"});
    exam({Examination, text("Экзамен")});
    exam({CreditTest, text("Зачёт")});
    exam({GradedCreditTest, text("Дифференцированный зачёт")});
    exam({CourseWork, text("Курсовая работа")});

    Insert basis(m_owner, "bk", {"id_bk", "name", "is_contract"});
    basis({1, text("Бюджет"), 0});
    basis({2, text("Контракт"), 1});

    Insert payer(m_owner, "Kassa", {"id_kassa", "name"});
    // Payer 0 exists so that rows can name no payer by id.
    payer({0, text("Не указано")});
    payer({1, text("Университет")});
    payer({2, text("Колледж")});

    Insert hourType(m_owner, "TypeChasov", {"id_type_chasov", "n_type_chasov"});
    hourType({1, text("Основная нагрузка")});
    hourType({2, text("Почасовая оплата")});
    hourType({3, text("Совместительство")});

    Insert activity(m_owner, "vid_zaniatiy", {"id_vid_zaniatiy", "name_vid_zaniatiy", "pole_educ_sh"});
    activity({Lectures, text("Лекции"), QStringLiteral("p51")});
    activity({LabWork, text("Лабораторные занятия"), QStringLiteral("p52")});
    activity({PracticalWork, text("Практические занятия"), QStringLiteral("p53")});
    activity({SeminarWork, text("Семинарские занятия"), QStringLiteral("seminar")});
    activity({5, text("Самостоятельная работа"), QStringLiteral("srs")});
    activity({6, text("Расчётно-графическая работа"), QStringLiteral("rzr")});
    activity({7, text("Индивидуальные занятия"), QStringLiteral("ind_z")});
    // Consultations have no curriculum column, hence the NULL pole_educ_sh.
    activity({8, text("Консультации"), kNull});

    Insert setting(m_owner, "VuzDefaults", {"id_vuz_defaults", "id_field", "name"});
    // The setting that staff's comment refers to: staff rows are kept per form of education.
    setting({60, 1, text("Должности ППС по формам обучения")});

    // The four report rows are there with empty addresses: without a report server the program
    // builds the reports itself.
    Insert report(m_owner, "Report_url", {"id_report_url", "report_prog", "report_url"});
    for (int r = 1; r <= 4; ++r)
        report({r, QStringLiteral("kafedra"), QStringLiteral("")});

    // Grid columns: some renamed, a few hidden, and one row for a field no grid shows.
    Insert element(m_owner, "plam_elements",
                   {"r_element", "n_element", "visible", "order_pole", "formula", "short_n_element"});
    // Some columns are renamed, a few hidden (visible 0), and one has a formula.
    element({QStringLiteral("n_lk"), text("Лекции"), 1, 1, kNull, text("Лк")});
    element({QStringLiteral("prov_reyt"), text("Приём зачёта и экзамена"), 1, 2, kNull, text("Зач")});
    element({QStringLiteral("irs"), text("НИРС"), 1, 3, kNull, text("НИРС")});
    element({QStringLiteral("prochie"), text("Прочая нагрузка"), 1, 4, kNull, text("Проч")});
    element({QStringLiteral("interactive"), text("Интерактивные"), 0, 5, kNull, text("Инт")});
    element({QStringLiteral("offline"), text("Офлайн"), 0, 6, kNull, text("Офл")});
    element({QStringLiteral("rukov_pd_pr"), text("Пред дипл. практика"), 0, 7, kNull, text("ПДП")});
    element({QStringLiteral("gr_kons"), text("Групповые консультации"), 1, 8, QStringLiteral("gr_kons"), text("ГК")});

    Insert program(m_owner, "prog_list", {"id_prog_list", "name"});
    program({29, text("График распределения нагрузки кафедр")});

    // Positions and their yearly hours exist only for the current year, yearId(1).
    Insert position(m_owner, "PLAM_doljnost", {"id_plam_doljnost", "id_a_year", "n_doljnost", "chasy"});
    const char* const positions[] = {"Заведующий кафедрой",   "Профессор",     "Доцент",
                                     "Старший преподаватель", "Преподаватель", "Ассистент"};
    const int positionHours[] = {750, 800, 850, 900, 900, 900};
    for (int p = 0; p < 6; ++p)
        position({p + 1, yearId(1), text(positions[p]), positionHours[p]});

    Insert discipline(m_owner, "discipline", {"id_discipline", "discipline"});
    // Each department gets ids d*10+1 to d*10+10, its disciplines first and then its electives.
    for (int d = 0; d < int(kDepartments.size()); ++d) {
        for (int i = 0; i < 6; ++i)
            discipline({disciplineId(d, i), text(kDepartments[d].disciplines[i])});
        for (int e = 0; e < 4; ++e)
            discipline({disciplineId(d, 6 + e), text(kDepartments[d].electives[e])});
    }
}

// The order matters: groups must exist before curricula and electives use them; people fills
// teacherNames, which users reads; each year's electives register that year's students. Reseeding
// with the branch index and resetting the per-branch counters makes each branch start its choices
// afresh.
void Generator::branch(int index)
{
    Branch b;
    b.index = index;
    // Branch index 1 gets " (филиал 2)", since the main campus counts as 1.
    b.suffix = index == 0 ? QString() : QStringLiteral(" (филиал %1)").arg(index + 1);
    m_random.seed(20240901u + quint32(index));
    m_lastSubgroup.clear();
    m_branchLines = 0;
    m_loadRows = 0;

    people(b);
    groups(b);
    for (int year = 0; year < 3; ++year) {
        fixedCurricula(b, year);
        electives(b, year);
    }
    fillingPeriods(b);
    staff(b);
    additionalLoad(b);
    // Sign-in users exist only for the main campus.
    if (index == 0)
        users(b);
}

// Faculties, specialities and departments take the branch suffix. Each teacher gets a random name,
// redrawn until its short form is unique within this branch.
void Generator::people(Branch& b)
{
    for (int f = 0; f < int(kFaculties.size()); ++f) {
        m_faculty({facultyId(b, f), text(kFaculties[f].name) + b.suffix});
        for (int j = 0; j < 2; ++j) {
            const SpecialityDef& s = kFaculties[f].specialities[j];
            m_speciality({specialityId(b, f * 2 + j), text(s.name) + b.suffix,
                          s.form == FullTime     ? text("очная")
                          : s.form == Extramural ? text("заочная")
                                                 : text("очно-заочная")});
        }
    }
    // The taken set is local to one branch, so two branches may share a short name.
    QSet<QString> taken;
    for (int d = 0; d < int(kDepartments.size()); ++d) {
        m_department({departmentId(b, d), text(kDepartments[d].name) + b.suffix});
        for (int t = 0; t < kTeachersPerDepartment; ++t) {
            QString surname, name, patronymic, shortForm;
            do {
                const bool female = m_random.bounded(2) == 1;
                surname = text(kSurnames[m_random.bounded(countOf(kSurnames))]);
                if (female)
                    surname += u'а';
                name = female ? text(kFemaleNames[m_random.bounded(countOf(kFemaleNames))])
                              : text(kMaleNames[m_random.bounded(countOf(kMaleNames))]);
                patronymic = text(kPatronymics[m_random.bounded(countOf(kPatronymics))][female ? 1 : 0]);
                shortForm = shortName(surname, name, patronymic);
            } while (taken.contains(shortForm));
            taken.insert(shortForm);
            const qint64 id = teacherId(b, d, t);
            m_teacherName({id, surname, name, patronymic});
            m_teacher({id, departmentId(b, d), kNull});
            b.teacherNames.insert(id, shortForm);
        }
    }
}

// Each speciality has six intakes, admitted from startYear(0) - 3 to startYear(0) + 2. Only
// intakes admitted by m_currentStart get students; students of intakes older than m_currentStart -
// 3 are inactive, and the newest intake has none.
void Generator::groups(Branch& b)
{
    for (int s = 0; s < kSpecialities; ++s) {
        const SpecialityDef& def = speciality(s);
        for (int intake = 0; intake < 6; ++intake) {
            const int admission = startYear(0) - 3 + intake;
            for (int n = 1; n <= def.groups; ++n) {
                Group group{++m_groupId, n, {}};
                // The name is the abbreviation, the last two digits of the admission year and the
                // group number: "ПИ", admission year ending in 07, group 2 gives "ПИ-072". Later
                // branches append "/N".
                QString name = QStringLiteral("%1-%2%3")
                                   .arg(text(def.abbreviation))
                                   .arg(admission % 100, 2, 10, QLatin1Char('0'))
                                   .arg(n);
                if (b.index > 0)
                    name += QStringLiteral("/%1").arg(b.index + 1);
                m_group({group.id, name, specialityId(b, s), n});
                // Intakes that have started study have students; the oldest has graduated.
                if (admission <= m_currentStart) {
                    const bool active = admission >= m_currentStart - 3;
                    // Full-time groups get 18–26 students and other forms 10–18.
                    const int size = def.form == FullTime ? 18 + m_random.bounded(9) : 10 + m_random.bounded(9);
                    for (int i = 0; i < size; ++i) {
                        const bool female = m_random.bounded(2) == 1;
                        QString surname = text(kSurnames[m_random.bounded(countOf(kSurnames))]);
                        if (female)
                            surname += u'а';
                        const QString fio = surname + QLatin1Char(' ') +
                                            (female ? text(kFemaleNames[m_random.bounded(countOf(kFemaleNames))])
                                                    : text(kMaleNames[m_random.bounded(countOf(kMaleNames))])) +
                                            QLatin1Char(' ') +
                                            text(kPatronymics[m_random.bounded(countOf(kPatronymics))][female ? 1 : 0]);
                        // About 35 students in 100 are on contract.
                        const Student student{++m_studentId, m_random.bounded(100) < 35};
                        m_student({student.id, fio, group.id, student.contract ? 2 : 1, active ? 1 : 0});
                        group.students.push_back(student);
                    }
                }
                // The course of the group in each of the three years, and its planned students.
                int budget = 0;
                for (const Student& st : group.students)
                    budget += st.contract ? 0 : 1;
                const int contract = int(group.students.size()) - budget;
                for (int year = 0; year < 3; ++year) {
                    // A group has a g_r_y row only in the years it is in courses 1 to 4.
                    const int course = startYear(year) - admission + 1;
                    if (course < 1 || course > 4)
                        continue;
                    m_groupYear({group.id, yearId(year), course});
                    // A group without students plans 15–20 budget and 5–8 contract places. A group
                    // with students plans one budget place more than it has, and its actual number
                    // of contract students.
                    const int plannedBudget = group.students.empty() ? 15 + m_random.bounded(6) : budget + 1;
                    const int plannedContract = group.students.empty() ? 5 + m_random.bounded(4) : contract;
                    // The course goes into id_rate, so there is one row per group and course.
                    m_plannedStudents({group.id, course, plannedBudget, plannedContract});
                }
                // The group is moved only after its last use above.
                b.groups[s][intake].push_back(std::move(group));
            }
        }
    }
}

// Credit tests get "зачтено"; every other kind cycles through three marks by (student +
// discipline) % 3.
void Generator::grade(qint64 student, qint64 group, int year, int semester, qint64 discipline, int exam, int credits,
                      qint64 teacher)
{
    static const char* const marks[] = {"отлично", "хорошо", "удовлетворительно"};
    const QString mark = exam == CreditTest ? text("зачтено") : text(marks[(student + discipline) % 3]);
    // Graded at the end of the half-year, or, in the current one, a few days ago.
    QDate day = semester % 2 == 1 ? QDate(startYear(year) + 1, 1, 20) : QDate(startYear(year) + 1, 6, 20);
    // If the half-year's usual grading day has not yet come, the grade is dated two days ago, but
    // never before the half-year began.
    if (day >= m_options.today) {
        const QDate halfYearBegin = semester % 2 == 1 ? QDate(startYear(year), 9, 1) : QDate(startYear(year) + 1, 2, 1);
        day = std::max(m_options.today.addDays(-2), halfYearBegin);
    }
    m_grade({student, group, yearId(year), semester, discipline, exam, credits, teacher, mark, day});
}

// A load row, plan or fact and of a type of hours by turns.
void Generator::addLoad(qint64 line, const QVariant& teacher, qint64 group, const Hours& hours,
                        const QVariant& gradingScale, bool gradeSheet, int year, int offset)
{
    // Row numbers run per branch. Rows 4, 13, 22 and so on are fact (plan_fakt 1). A row with row
    // % 13 == 6 is hour type 2, otherwise row % 17 == 8 gives type 3, and all others are type 1;
    // so row 6 is type 2 and row 8 is type 3.
    const qint64 row = ++m_loadRows;
    const int planFact = row % 9 == 4 ? 1 : 0;
    const int hourType = row % 13 == 6 ? 2 : row % 17 == 8 ? 3 : 1;
    // The values follow m_load's columns: key, hours, isKPV 0, then the hour type, plan/fact,
    // grading scale, grade sheet and the writer with its time.
    m_load(QVariantList{line, teacher, group} + hours.values() +
           QVariantList{0, hourType, planFact, gradingScale, gradeSheet ? 1 : 0, QStringLiteral("metodist"),
                        stamp(year, offset)});
}

// For every speciality, semester and teaching department, writes this year's curriculum lines,
// then load rows for each group of the intake in that course, and grades where the half-year
// allows.
void Generator::fixedCurricula(Branch& b, int year)
{
    // Year 2 is next year, whose load is only partly planned.
    const int planOnly = 2;
    for (int s = 0; s < kSpecialities; ++s) {
        const std::vector<int>& taught = kTaught[s];
        const bool humanities = s == kLinguistics || s == kHistory;
        for (int sem = 1; sem <= 8; ++sem) {
            const int halfYear = sem % 2 == 1 ? 1 : 2;
            const int course = (sem + 1) / 2;
            const std::vector<Group>& groups = b.groups[s][intakeOf(year, course)];
            const Period when = period(year, halfYear);
            for (int position = 0; position < int(taught.size()); ++position) {
                const int d = taught[position];
                // The history and philosophy department stops after semester 4 except for
                // Лингвистика and История, and languages stop after semester 6 except for
                // Лингвистика.
                if (d == kHumanities && !humanities && sem > 4)
                    continue;
                if (d == kLanguages && s != kLinguistics && sem > 6)
                    continue;
                const DepartmentDef& dept = kDepartments[d];
                // The discipline index rotates with the semester and is shifted by one for a
                // faculty's second speciality. Core departments add the discipline three places
                // ahead: semester 3 with s = 1 gives 3 and 0.
                const int first = (sem - 1 + s % 2) % 6;
                QList<int> disciplines{first};
                if (position < 2)
                    disciplines << (first + 3) % 6;
                for (const int i : disciplines) {
                    // credits run from 2 to 5, and the exam kind follows (sem + i) % 3.
                    const int credits = 2 + i % 4;
                    const int exam = (sem + i) % 3 == 0   ? Examination
                                     : (sem + i) % 3 == 1 ? CreditTest
                                                          : GradedCreditTest;
                    // Hours come from credits: 3 credits in a lab department give 18 lecture, 24
                    // lab and 6 practical hours out of 108, leaving 60 independent.
                    const double lectures = credits * 6;
                    const double labs = dept.practice == Labs ? credits * 8 : 0;
                    const double practicals = dept.practice == Practicals ? credits * 10
                                              : dept.practice == Labs     ? credits * 2
                                                                          : 0;
                    const double seminars = dept.practice == Seminars ? credits * 10 : 0;
                    const int total = credits * 36;
                    const double independent = total - lectures - labs - practicals - seminars;
                    const qint64 line = ++m_lineId;
                    const qint64 variant = ++m_branchLines;
                    // The values follow m_line's column order; isSelect 0 marks a fixed line.
                    m_line({line, yearId(year), departmentId(b, d), sem, specialityId(b, s), facultyId(b, s / 2),
                            disciplineId(d, i), exam, credits, 0, lectures, hours(labs), hours(practicals),
                            hours(seminars), independent, kNull, kNull, total});
                    // A course work of the discipline is a curriculum line of its own.
                    const bool courseWork = (d == kInformatics || d == kEconomics) && sem % 4 == 0 && i == first;
                    qint64 courseLine = 0;
                    if (courseWork) {
                        courseLine = ++m_lineId;
                        m_line({courseLine, yearId(year), departmentId(b, d), sem, specialityId(b, s),
                                facultyId(b, s / 2), disciplineId(d, i), CourseWork, credits, 0, kNull, kNull, kNull,
                                kNull, 36.0, kNull, kNull, 36});
                    }

                    // Next year's load is planned for three lines in four so far.
                    if (year == planOnly && variant % 4 == 3)
                        continue;
                    const qint64 lecturer = teacherId(b, d, i % 4);
                    for (int g = 0; g < int(groups.size()); ++g) {
                        const Group& group = groups[g];
                        // A few groups have no load yet this year and next.
                        if (year >= 1 && variant % 7 == 3 && g == int(groups.size()) - 1 && g > 0)
                            continue;
                        // A group with no students counts as 20 for its hours.
                        const int students = group.students.empty() ? 20 : int(group.students.size());
                        Hours lecture;
                        lecture.lectures = lectures;
                        // For an examination, 35% of the students rounded to half an hour: 25
                        // students give 8.75, then 9. Otherwise 25% unrounded: 20 students give 5.
                        lecture.examination =
                            exam == Examination ? std::round(students * 0.35 * 2) / 2 : students * 0.25;
                        lecture.consultations = exam == Examination ? 2 : 0;
                        lecture.online = d == kInformatics ? 4 : 0;
                        // The grading scale is 2 for credit tests and 5 otherwise. Only the
                        // lecture row carries the grade sheet.
                        addLoad(line, lecturer, group.id, lecture, exam == CreditTest ? 2 : 5, true, year,
                                int(line + g));
                        // Practice: one teacher a group; laboratory work in two halves of the group.
                        const int halves = dept.practice == Labs ? 2 : 1;
                        for (int h = 0; h < halves; ++h) {
                            // In the current year, the first practice row of the first group on
                            // every eleventh line has no teacher.
                            const bool noTeacher = year == 1 && variant % 11 == 0 && g == 0 && h == 0;
                            Hours practiceRow;
                            practiceRow.labs = labs;
                            // Practicals go in the first half only, while lab hours go in both
                            // halves.
                            practiceRow.practicals = h == 0 ? practicals : 0;
                            practiceRow.seminars = seminars;
                            practiceRow.independent = std::round(independent * 0.1);
                            practiceRow.interactive = d == kEconomics ? 2 : 0;
                            // Practice teachers are teachers 4–7, rotated by discipline, group and
                            // half.
                            addLoad(line, noTeacher ? kNull : QVariant(teacherId(b, d, 4 + (i + g + h) % 4)), group.id,
                                    practiceRow, kNull, false, year, int(line + g + h + 1));
                        }
                        if (courseWork) {
                            Hours supervision;
                            supervision.courseWork = students * 2.0;
                            supervision.courseReview = students * 0.5;
                            addLoad(courseLine, lecturer, group.id, supervision, 5, true, year, int(courseLine + g));
                        }

                        // Grades: every group of a finished half-year, and the first group of a
                        // credit test this half-year; the load rows under them must stay.
                        const bool graded =
                            when == Period::Past || (when == Period::Current && exam == CreditTest && g == 0);
                        if (graded) {
                            // At most two students per group are graded. The course work mark is
                            // given only in past half-years.
                            for (int k = 0; k < 2 && k < int(group.students.size()); ++k) {
                                grade(group.students[k].id, group.id, year, sem, disciplineId(d, i), exam, credits,
                                      lecturer);
                                if (courseWork && when == Period::Past)
                                    grade(group.students[k].id, group.id, year, sem, disciplineId(d, i), CourseWork,
                                          credits, lecturer);
                            }
                        }
                    }
                }
            }
        }
    }
}

// For each department and elective, writes a curriculum line (isSelect 1) for every speciality the
// department teaches, grouped by form of education, plus one offer per form with its streams. It
// then registers this year's students.
void Generator::electives(Branch& b, int year)
{
    std::vector<Offer> offers;
    for (int d = 0; d < int(kDepartments.size()); ++d) {
        const DepartmentDef& dept = kDepartments[d];
        // The specialities the department teaches, by form of education.
        QMap<int, QList<int>> byForm;
        for (int s = 0; s < kSpecialities; ++s)
            if (std::find(kTaught[s].begin(), kTaught[s].end(), d) != kTaught[s].end())
                byForm[speciality(s).form] << s;
        for (int e = 0; e < 4; ++e) {
            const int sem = kElectiveSemesters[e];
            const int halfYear = sem % 2 == 1 ? 1 : 2;
            const int course = (sem + 1) / 2;
            // Even-numbered electives are 3-credit credit tests, odd-numbered ones 4-credit
            // examinations.
            const int credits = 3 + e % 2;
            const int exam = e % 2 == 0 ? CreditTest : Examination;
            const qint64 discipline = disciplineId(d, 6 + e);
            const double lectures = 18;
            const double practice = 18;
            // 4 credits give 144 hours, 108 of them independent.
            const double total = credits * 36;
            const int practiceKind = dept.practice == Labs       ? LabWork
                                     : dept.practice == Seminars ? SeminarWork
                                                                 : PracticalWork;
            // QMap walks the forms in key order: full-time, extramural, part-time.
            for (auto it = byForm.cbegin(); it != byForm.cend(); ++it) {
                for (const int s : it.value())
                    m_line({++m_lineId, yearId(year), departmentId(b, d), sem, specialityId(b, s), facultyId(b, s / 2),
                            discipline, exam, credits, 1, lectures, hours(practiceKind == LabWork ? practice : 0),
                            hours(practiceKind == PracticalWork ? practice : 0),
                            hours(practiceKind == SeminarWork ? practice : 0), total - lectures - practice, kNull,
                            kNull, int(total)});

                Offer offer{discipline, exam, credits, sem, it.value(), {}};
                QStringList abbreviations;
                QSet<int> faculties;
                for (const int s : it.value()) {
                    abbreviations << text(speciality(s).abbreviation);
                    faculties.insert(s / 2);
                }
                // Full-time students fill seven streams of three teachers (lectures, then
                // practice); the other forms two streams of one teacher.
                const QList<QPair<int, int>> teachers =
                    it.key() == FullTime ? QList<QPair<int, int>>{{2 * e, 2}, {2 * e + 1, 3}, {2 * e + 2, 2}}
                                         : QList<QPair<int, int>>{{2 * e + 1, 2}};
                int number = 0;
                for (int j = 0; j < teachers.size(); ++j) {
                    const qint64 teacher = teacherId(b, d, teachers[j].first % kTeachersPerDepartment);
                    for (int k = 0; k < teachers[j].second; ++k) {
                        ++number;
                        const bool lecture = it.key() == FullTime ? j == 0 : k == 0;
                        // Stream numbers count per teacher and year across every offer: a
                        // teacher's first stream this year is 1, the next is 2.
                        const int subgroup = ++m_lastSubgroup[teacher * 10 + year];
                        const qint64 id = ++m_streamId;
                        const QString name = QStringLiteral("%1, %2-курс, поток %3")
                                                 .arg(abbreviations.join(QStringLiteral(", ")))
                                                 .arg(course)
                                                 .arg(number);
                        Hours work;
                        work.lectures = lecture ? lectures : 0;
                        work.labs = !lecture && practiceKind == LabWork ? practice : 0;
                        work.practicals = !lecture && practiceKind == PracticalWork ? practice : 0;
                        work.seminars = !lecture && practiceKind == SeminarWork ? practice : 0;
                        work.examination = lecture ? (exam == Examination ? 6 : 3) : 0;
                        work.independent = lecture ? 0 : 3;
                        // plan_fakt is 1 when id % 10 == 7. The form goes into both id_o_z and
                        // id_f_educ, and Vedomost 1 marks lecture streams.
                        m_creditLoad(
                            QVariantList{id, yearId(year), departmentId(b, d), teacher, discipline, sem, subgroup} +
                            work.values() +
                            QVariantList{QStringLiteral("metodist"), stamp(year, int(id)), 1, exam, halfYear,
                                         id % 10 == 7 ? 1 : 0, it.key(), lecture ? Lectures : practiceKind, it.key(),
                                         credits, name, lecture ? 1 : 0});
                        // Planned students for each faculty of the offer: 8–16 budget and 0–4
                        // contract, derived from the stream id.
                        for (const int f : faculties)
                            m_streamStudents({id, facultyId(b, f), 8 + int(id % 9), int(id % 5), yearId(year),
                                              departmentId(b, d), teacher, discipline, subgroup, exam, halfYear,
                                              lecture ? Lectures : practiceKind});
                        offer.streams.push_back({id, teacher, subgroup, false});
                    }
                }
                // This year the last practice stream of a full-time offer has no students yet:
                // it may be deleted.
                if (year == 1 && offer.streams.size() >= 3)
                    offer.streams.back().keepEmpty = true;
                offers.push_back(std::move(offer));
            }
        }
    }
    // Students register only for offers of this year.
    registrations(b, year, offers);
}

// Each student of a course with electives registers for one elective a semester, among those
// offered to the student's speciality, in one of its streams.
void Generator::registrations(Branch& b, int year, std::vector<Offer>& offers)
{
    for (const int sem : kElectiveSemesters) {
        const int halfYear = sem % 2 == 1 ? 1 : 2;
        // Registration for a half-year closes before it: in June for the first, in November for
        // the second.
        const QDate registered = halfYear == 1 ? QDate(startYear(year), 6, 20) : QDate(startYear(year), 11, 20);
        if (registered > m_options.today)
            continue;
        const Period when = period(year, halfYear);
        const int course = (sem + 1) / 2;
        for (int s = 0; s < kSpecialities; ++s) {
            // The offers of this semester that are open to speciality s.
            std::vector<Offer*> open;
            for (Offer& offer : offers)
                if (offer.semester == sem && offer.specialities.contains(s))
                    open.push_back(&offer);
            if (open.empty())
                continue;
            for (const Group& group : b.groups[s][intakeOf(year, course)]) {
                for (const Student& student : group.students) {
                    // The choice follows from the student id: the offer by (id + sem) % count and
                    // the stream by (id / 3) % count, so consecutive students spread over the
                    // streams. Streams with keepEmpty are never chosen.
                    Offer& offer = *open[std::size_t(student.id + sem) % open.size()];
                    std::vector<Stream*> streams;
                    for (Stream& stream : offer.streams)
                        if (!stream.keepEmpty)
                            streams.push_back(&stream);
                    Stream& stream = *streams[std::size_t(student.id / 3) % streams.size()];
                    m_registration({student.id, offer.discipline, stream.teacher, offer.exam, offer.credits,
                                    stream.subgroup, yearId(year), sem, QDateTime(registered, QTime(10, 0))});
                    // Only the first two students placed in a stream are graded, and only for past
                    // half-years.
                    if (when == Period::Past && stream.registered < 2)
                        grade(student.id, group.id, year, sem, offer.discipline, offer.exam, offer.credits,
                              stream.teacher);
                    ++stream.registered;
                }
            }
        }
    }
}

// Last year's periods have ended. This year the first three departments fill now; the others'
// period of this half-year has ended, and their next half-year has no dates yet.
void Generator::fillingPeriods(Branch& b)
{
    const QDate today = m_options.today;
    for (int d = 0; d < int(kDepartments.size()); ++d) {
        const qint64 department = departmentId(b, d);
        for (int halfYear = 1; halfYear <= 2; ++halfYear) {
            const QDate pastBegin = halfYear == 1 ? QDate(startYear(0), 9, 1) : QDate(startYear(0) + 1, 2, 1);
            // Last year: 45 days from the start of each half-year.
            m_permission({yearId(0), halfYear, department, pastBegin, pastBegin.addDays(45)});
        }
        for (int halfYear = 1; halfYear <= 2; ++halfYear) {
            const Period when = period(1, halfYear);
            const QDate usualBegin = halfYear == 1 ? QDate(startYear(1), 9, 1) : QDate(startYear(1) + 1, 2, 1);
            // For the current half-year, open departments fill from 20 days ago to 40 days ahead,
            // and the others' period ran from 60 to 10 days ago. For a future half-year, open
            // departments have the usual dates and the others NULL dates. Year 2 gets no rows.
            if (when == Period::Current) {
                if (fillingOpen(d))
                    m_permission({yearId(1), halfYear, department, today.addDays(-20), today.addDays(40)});
                else
                    m_permission({yearId(1), halfYear, department, today.addDays(-60), today.addDays(-10)});
            } else if (when == Period::Past) {
                m_permission({yearId(1), halfYear, department, usualBegin, usualBegin.addDays(45)});
            } else if (fillingOpen(d)) {
                m_permission({yearId(1), halfYear, department, usualBegin, usualBegin.addDays(45)});
            } else {
                m_permission({yearId(1), halfYear, department, kNull, kNull});
            }
        }
    }
}

// Staff rows of last year and this year: every member of the department for each form of
// education of its curricula (the site tells forms apart, VuzDefaults 60); an assistant also
// works for the college.
void Generator::staff(Branch& b)
{
    for (int d = 0; d < int(kDepartments.size()); ++d) {
        // The forms of the specialities the department teaches, sorted so that rows come in form
        // order.
        QSet<int> forms;
        for (int s = 0; s < kSpecialities; ++s)
            if (std::find(kTaught[s].begin(), kTaught[s].end(), d) != kTaught[s].end())
                forms.insert(speciality(s).form);
        QList<int> sorted = forms.values();
        std::sort(sorted.begin(), sorted.end());
        for (int year = 0; year < 2; ++year) {
            for (int t = 0; t < kTeachersPerDepartment; ++t) {
                // Teacher 6 works at half rate. Teacher 7 also has a college row (Kassa 2) with no
                // form, at 0.25.
                const double rate = t == 6 ? 0.5 : 1.0;
                for (const int form : sorted)
                    m_staff(
                        {yearId(year), departmentId(b, d), teacherId(b, d, t), kPositionOfTeacher[t], form, rate, 1});
                if (t == 7)
                    m_staff(
                        {yearId(year), departmentId(b, d), teacherId(b, d, t), kPositionOfTeacher[t], kNull, 0.25, 2});
            }
        }
    }
}

// For years 0 and 1, and each half-year not in the future, three rows per department: the third
// row has payer 2; the teacher is (halfYear * 3 + j) % 8, so half-year 1 uses teachers 3, 4, 5 and
// half-year 2 uses 6, 7, 0; hours run from 10 to 35; only last year's second row is fact.
void Generator::additionalLoad(Branch& b)
{
    for (int d = 0; d < int(kDepartments.size()); ++d) {
        for (int year = 0; year < 2; ++year) {
            for (int halfYear = 1; halfYear <= 2; ++halfYear) {
                if (period(year, halfYear) == Period::Future)
                    continue;
                for (int j = 0; j < 3; ++j) {
                    const int work = (d + halfYear + j) % countOf(kAdditionalWork);
                    m_additional({yearId(year), halfYear, j == 2 ? 2 : 1, departmentId(b, d),
                                  teacherId(b, d, (halfYear * 3 + j) % kTeachersPerDepartment),
                                  double(10 + 5 * ((d + j) % 6)), text(kAdditionalWork[work]), 1 + j % 2, 1,
                                  year == 0 && j == 1 ? 1 : 0});
                }
            }
        }
    }
}

// Four sign-in users of the main campus, all with options.password. Each user's description goes
// into the summary for display.
void Generator::users(const Branch& b)
{
    struct Definition
    {
        const char* login;
        int department;
        int teacher;
        QList<int> departments;
        bool scheduleRights;
        int passwordState;
        const char* demonstrates;
    };
    const Definition definitions[] = {
        {"zaved",
         kInformatics,
         0,
         {kInformatics},
         false,
         20,
         "one department, chosen by itself in every window; its filling period is open, so plan rows can be edited "
         "and streams created"},
        {"metodist",
         kEconomics,
         6,
         {kMathematics, kEconomics, kHumanities},
         false,
         20,
         "several departments to choose from; the filling period of the history department has ended (plan rows "
         "read-only, new rows are fact, the stream window refuses), the others' is open"},
        {"admin",
         kMathematics,
         1,
         {0, 1, 2, 3, 4, 5},
         true,
         20,
         "the administrator: every department of the main campus and the filling schedule button (rights for "
         "program entry 29)"},
        {"novichok",
         kLanguages,
         7,
         {kLanguages},
         false,
         19,
         "must change the password at the first sign-in (password state 19); one department, whose filling period "
         "has ended"},
    };
    for (const Definition& definition : definitions) {
        SignInUser user;
        user.login = QString::fromLatin1(definition.login);
        user.password = m_options.password;
        // Department and teacher ids come from branch 0, the only branch that calls this.
        user.teacher = teacherId(b, definition.department, definition.teacher);
        for (const int d : definition.departments)
            user.departments << departmentId(b, d);
        user.scheduleRights = definition.scheduleRights;
        user.passwordState = definition.passwordState;
        addSignInUser(m_owner, user);

        DemoUser demo;
        demo.login = user.login;
        // teacherNames supplies the short name shown in the summary.
        demo.teacher = b.teacherNames.value(user.teacher);
        for (const int d : definition.departments)
            demo.departments << text(kDepartments[d].name);
        demo.demonstrates = QString::fromLatin1(definition.demonstrates);
        m_summary.users << demo;
    }
}

} // namespace

// Every row is written inside one transaction, and ANALYZE runs only after it.
DemoSummary fillDemoUniversity(EmbeddedBackend& owner, const DemoOptions& options)
{
    DemoSummary summary;
    owner.transaction([&] {
        Generator generator(owner, options);
        summary = generator.run();
    });
    // Index statistics of the filled tables, so that the engine picks the narrow index for
    // each statement from the start.
    owner.executeScript(QStringLiteral("ANALYZE"));
    return summary;
}
